#include "export/TOrvelFolderHTMLPage.h"

#include "export/PictureCodec.h"

#include "coreimage/ThreadPool.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/MPicMng.h"
#include "core/MainThread.h"
#include "core/TextFileIO.h"
#include "fileops/SafeFileOps.h"
#include "files/OFList.h"
#include "files/OrvelFolder.h"
#include "files/OrvelViewersMng.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/DisplayColours.h"
#include "osbridge/OSLib.h"
#include "osbridge/FileFacts.h"

#include <QFile>

#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const QByteArray kTitlePlaceholder = QByteArrayLiteral("<def:title>");
const QByteArray kListPlaceholder = QByteArrayLiteral("<def:imgdb>");

// A failure told to the user: a system error in the program's words for it (a full disk), any
// other by its message; the file is the one the user asked for, never a writer's temporary.
TaskOutcome Failure(const std::exception& e, const QString& file) {
  const auto* runtime = dynamic_cast<const RuntimeException*>(&e);
  if (runtime && runtime->ErrorNumber() != 0) return TaskOutcome::SystemError(runtime->ErrorNumber(), file);
  return TaskOutcome::Failed(Exceptions::Message(e), file);
}

bool IsSiteFolder(const fs::path& item) {
  std::error_code ec;
  return !item.empty() && fs::is_directory(item, ec);
}

bool SiteItemExists(const fs::path& item) {
  std::error_code ec;
  return !item.empty() && fs::exists(fs::symlink_status(item, ec));
}

}  // namespace

TOrvelFolderHTMLPage::TOrvelFolderHTMLPage(fs::path destination, std::shared_ptr<OrvelFolder> folder)
    : destination_(destination) {
  if (!destination.empty() && !SiteItemExists(destination) && folder) {
    Site = std::move(destination);
    TargetOF = std::move(folder);
  }
}

TOrvelFolderHTMLPage::~TOrvelFolderHTMLPage() = default;

void TOrvelFolderHTMLPage::Open() {
  SetTaskName(MC::Act_CreateHTML());
  SetTaskInfo(MC::Waiting_r());
}

QString TOrvelFolderHTMLPage::ScriptStringText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '\\': out += QStringLiteral("\\\\"); break;
      case '\'': out += QStringLiteral("\\'"); break;
      case '"': out += QStringLiteral("\\\""); break;
      case '\r': out += QStringLiteral("\\r"); break;
      case '\n': out += QStringLiteral("\\n"); break;
      case 0x2028: out += QStringLiteral("\\u2028"); break;
      case 0x2029: out += QStringLiteral("\\u2029"); break;
      // "</script>" inside a page that inlines the list must not end the script.
      case '<': out += QStringLiteral("\\u003C"); break;
      default:
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
          out += QStringLiteral("\\u") + QStringLiteral("%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
        else
          out += c;
    }
  }
  return out;
}

QString TOrvelFolderHTMLPage::ListLine(const QString& displayName, int64_t n) {
  const QString number = QString::number(n);
  return QStringLiteral("List.Add('") + ScriptStringText(displayName) + QStringLiteral("','gallery/thumb/") + number +
         QStringLiteral(".jpg','gallery/img/") + number + QStringLiteral(".jpg','');");
}

bool TOrvelFolderHTMLPage::FillPlaceholder(const fs::path& file, const QByteArray& placeholder, const QString& value) {
  std::optional<QByteArray> text = TextFileIO::ReadAll(file);
  if (!text) return false;
  const qsizetype at = text->indexOf(placeholder);
  if (at >= 0) text->replace(at, placeholder.size(), value.toUtf8());
  QString whyNot;
  if (!TextFileIO::WriteAtomic(file, *text, &whyNot)) throw IOException(whyNot);
  return true;
}

bool TOrvelFolderHTMLPage::Fail(TaskOutcome failure) {
  SetOutcome(std::move(failure));
  return false;
}

bool TOrvelFolderHTMLPage::CopyFile() {
  const fs::path data = SpFolders::AppDataFolder();
  templateFolder_ = data / "HTML";
  if (data.empty() || !IsSiteFolder(templateFolder_))
    return Fail(TaskOutcome::Failed(MC::Msg_FileNotFound(), TextFileIO::PathText(templateFolder_)));
  SetTaskInfo(MC::FillMsg(MC::Msg_Doing_r(), MC::Act_Copy()));
  if (Site.empty()) {
    if (!destination_.empty() && SiteItemExists(destination_))
      return Fail(TaskOutcome::SystemError(EEXIST, TextFileIO::PathText(destination_)));
    throw NilObjectException(QStringLiteral("TOrvelFolderHTMLPage: no destination"));
  }
  // Made exclusively: a folder that appeared since the task was made is never written into.
  if (::mkdir(Site.c_str(), 0755) != 0) return Fail(TaskOutcome::SystemError(errno, TextFileIO::PathText(Site)));
  written_.push_back(Site);
  // Item by item, each copy this export's (the site folder was new and empty), so that one that
  // fails (a full disk) is told with the system's reason.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(templateFolder_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path to = Site / it->path().lexically_relative(templateFolder_);
    const bool folder = it->symlink_status(ec).type() == fs::file_type::directory;
    const int error = folder ? SafeFileOps::MakeFolder(to) : SafeFileOps::CopyItem(it->path(), to);
    if (error != 0) return Fail(TaskOutcome::SystemError(error, TextFileIO::PathText(to)));
    written_.push_back(to);
  }
  if (ec) return Fail(TaskOutcome::SystemError(ec.value(), TextFileIO::PathText(templateFolder_)));
  FIndex = Site / "index.html";
  const fs::path gallery = Site / "gallery";
  if (IsSiteFolder(gallery)) {
    FDB = gallery / "imgdb.js";
    DirImg = gallery / "img";
    DirThumb = gallery / "thumb";
  }
  SetProgress(Progress() + 5);
  return true;
}

bool TOrvelFolderHTMLPage::CreateList() {
  SetTaskInfo(MC::FillMsg(MC::Msg_Doing_r(), MC::Act_ExtractImg()));
  TargetOFL = std::make_shared<OFList>();
  if (!TargetOF) return true;
  const int64_t count = TargetOF->Count();
  for (int64_t i = 1; i <= count; ++i) {
    const std::shared_ptr<OrvelFile> item = TargetOF->GetContentsAtNum(i);
    if (item && item->Exists() && BasicFileInfo::FInfo_IsImageFile(item->FolderItem())) TargetOFL->AddFile(item);
  }
  return true;
}

bool TOrvelFolderHTMLPage::CreateIndex() {
  SetTaskInfo(QStringLiteral("index.html"));
  const QString title = TargetOF ? TargetOF->DisplayName().toHtmlEscaped().replace(u'\'', QStringLiteral("&#39;")) : QString();
  if (!FillPlaceholder(FIndex, kTitlePlaceholder, title))
    return Fail(TaskOutcome::Failed(MC::Msg_FileNotFound(), TextFileIO::PathText(templateFolder_ / "index.html")));
  SetProgress(Progress() + 5);
  return true;
}

bool TOrvelFolderHTMLPage::CreateDB() {
  SetTaskInfo(QStringLiteral("imgdb.js"));
  QStringList lines;
  const int64_t count = TargetOFL ? TargetOFL->Count() : 0;
  for (int64_t n = 0; n < count; ++n) lines << ListLine(TargetOFL->GetFileAtIndex(n)->DisplayName(), n);
  if (FDB.empty() || !FillPlaceholder(FDB, kListPlaceholder, lines.join(QChar(13))))
    return Fail(TaskOutcome::Failed(MC::Msg_FileNotFound(),
                                    TextFileIO::PathText(templateFolder_ / "gallery" / "imgdb.js")));
  SetProgress(Progress() + 15);
  return true;
}

void TOrvelFolderHTMLPage::WritePicture(const fs::path& item, int64_t n) {
  const QString name = QString::number(n) + QStringLiteral(".jpg");
  QString damage;
  QImage picture = OSLib::OpenAsPictureWithAlpha(item, &damage);
  if (picture.isNull()) {
    // The site keeps its place for the picture, and the user learns which file it is and why.
    AddFailure(TaskOutcome::Failed(OSLib::WhyNotOpened(item), TextFileIO::PathText(item)));
    picture = MPicMng::NewMPicture(1, 1, 32, 1, 1);
  } else if (!damage.isEmpty()) {
    // Published with only what its file holds: the user learns which picture is not whole.
    AddFailure(TaskOutcome::Failed(MC::FillMsg(MC::Msg_Picture_Damaged(), damage), TextFileIO::PathText(item)));
  }
  QImage thumbnail = MPicMng::NewMPicture(kThumbSize, kThumbSize, 32, 1, 1);
  {
    const double s = double(kThumbSize) / std::max(picture.width(), picture.height());
    const double w = picture.width() * s, h = picture.height() * s;
    QPainter painter(&thumbnail);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF((kThumbSize - w) * 0.5, (kThumbSize - h) * 0.5, w, h), picture);
  }
  // The painter copies stored values; the thumbnail, which carries no profile, is converted to
  // sRGB once it holds them.
  thumbnail = DisplayColours::ToShown(thumbnail, picture.colorSpace());
  const fs::path thumbFile = DirThumb / name.toStdString();
  const fs::path imgFile = DirImg / name.toStdString();
  {
    std::lock_guard lock(writtenMutex_);
    written_.push_back(thumbFile);
    written_.push_back(imgFile);
  }
  PictureCodec::Save(thumbnail, thumbFile, PictureCodec::kJpeg, kJpegQuality);
  PictureCodec::Save(picture, imgFile, PictureCodec::kJpeg, kJpegQuality);
}

void TOrvelFolderHTMLPage::RemoveWritten() {
  // Latest first, so a folder is empty of this export's items when its turn comes; a folder
  // holding anything else stays (rmdir refuses), and so does that item.
  for (auto it = written_.rbegin(); it != written_.rend(); ++it) {
    struct stat facts {};
    if (::lstat(it->c_str(), &facts) != 0) continue;
    if (S_ISDIR(facts.st_mode) ? ::rmdir(it->c_str()) : ::unlink(it->c_str())) continue;
  }
  written_.clear();
}

bool TOrvelFolderHTMLPage::CreateImg() {
  const int start = Progress();
  SetTaskInfo(MC::FillMsg(MC::Msg_Doing_r(), MC::Act_CreateImg()));
  const int64_t count = TargetOFL ? TargetOFL->Count() : 0;
  // Up to one picture per core at a time, each decoded, scaled and written on its own; the
  // first failure stops the pictures not begun and comes back here, as its text made on the
  // worker that met it, once the others are done.
  std::atomic<int64_t> done = 0;
  const TaskOutcome outcome = fx::ThreadPool::Shared().RunEach(int(count), fx::ThreadPool::DefaultWidth(), [&](int n) {
    if (IsCanceled()) return TaskOutcome::Done();
    const std::shared_ptr<OrvelFile> item = TargetOFL->GetFileAtIndex(n);
    if (item && item->Exists()) {
      const fs::path file = item->FolderItem();
      try {
        WritePicture(file, n);
      } catch (const std::exception& e) {
        return Failure(e, TextFileIO::PathText(file));
      }
    }
    SetProgress(start + static_cast<int>(double(++done) / double(count) * 70));
    return TaskOutcome::Done();
  });
  if (outcome.IsFailed()) {
    ErrMng::LogError(QStringLiteral("TOrvelFolderHTMLPage"), QStringLiteral("failed to write picture : ") + outcome.Text());
    // The site is what the user asked for and what is not made.
    return Fail(TaskOutcome::Failed(outcome.reason, QFile::decodeName(Site.c_str())));
  }
  return !IsCanceled();
}

Variant TOrvelFolderHTMLPage::RunTask(const Variant&) {
  const QString site = QFile::decodeName(Site.c_str());
  try {
    // A step that fails has set the outcome with its reason; a cancel ends the run cancelled.
    if (!CopyFile() || !CreateList() || !CreateIndex() || !CreateDB() || !CreateImg()) {
      // A half site would list pictures it does not hold.
      RemoveWritten();
      return Variant();
    }
    // Windows are the main thread's.
    const fs::path site = FIndex.parent_path();
    MainThread::Post([site] { ErrMng::Guarded([&site] { OrvelViewersMng::OpenFolderItem(site); }); });
    SetProgress(100);
  } catch (const RuntimeException& e) {
    ErrMng::LogError(QStringLiteral("TOrvelFolderHTMLPage"), e);
    RemoveWritten();
    SetOutcome(Failure(e, site));
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("TOrvelFolderHTMLPage"), e);
    RemoveWritten();
    SetOutcome(Failure(e, site));
  }
  return Variant();
}
