#include "export/TExchangeImgFormat.h"

#include "export/OrvelGraphicsExporter.h"
#include "export/PictureCodec.h"

#include "coreimage/ThreadPool.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/TempFolderItem.h"
#include "core/TextFileIO.h"
#include "files/FList.h"
#include "fileops/FileAction.h"
#include "fileops/SafeFileOps.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/OSLib.h"
#include "picwindows/PictureViewerSettings.h"
#include "viewer/PictureWrite.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <mutex>
#include <optional>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr int kExchangeRenameAttempts = 100;

// The process's umask, read without changing it (umask() would race other threads' creations).
mode_t ExchangeUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
  return 022;
}

// The extension would make the new name leave the destination (or cut it short).
bool ExtensionLeavesFolder(const QString& extension) {
  return extension.contains(QLatin1Char('/')) || extension.contains(QChar(u'\0'));
}

// The name of a file an outcome concerns, as the user sees it.
QString ShownName(const QString& path) { return FileFacts::DisplayName(QFile::encodeName(path).toStdString()); }

// The path of the copy of body in dest, as a failure to write it names it.
QString CopyName(const fs::path& dest, const std::string& body, const QString& extension) {
  return TextFileIO::PathText(dest / (body + "." + QFile::encodeName(extension).toStdString()));
}

// Removes the temporary file unless it was renamed into place.
class ExchangeTemporary {
 public:
  explicit ExchangeTemporary(fs::path path) : path_(std::move(path)) {}
  ~ExchangeTemporary() {
    if (!path_.empty()) SafeFileOps::RemoveItem(path_);
  }
  ExchangeTemporary(const ExchangeTemporary&) = delete;
  ExchangeTemporary& operator=(const ExchangeTemporary&) = delete;
  void Keep() { path_.clear(); }

 private:
  fs::path path_;
};

}  // namespace

TExchangeImgFormat::TExchangeImgFormat(std::shared_ptr<FList> list, std::shared_ptr<OrvelGraphicsExporter> exporter,
                                       fs::path folder, QString extension) {
  // A destination that cannot be written is kept: the run tells each picture it could not write
  // there and why, rather than doing nothing unseen.
  if (!list || !exporter || folder.empty() || ExtensionLeavesFolder(extension)) return;
  ParamFL = std::move(list);
  ParamQTEx = std::move(exporter);
  ParamFolder = std::move(folder);
  ParamExtension = std::move(extension);
  initialised_ = true;
}

void TExchangeImgFormat::Open() {
  if (!initialised_) {
    // Nothing to convert: no name, no state text, not listed.
    SetTaskInfo(QString());
    SetVisible(false);
    return;
  }
  SetTaskName(MC::Act_ChangeFormat());
  SetTaskInfo(MC::Waiting_r());
}

Variant TExchangeImgFormat::RunTask(const Variant&) {
  if (ParamFL) ParamFL->Update();
  const int64_t n = ParamFL ? ParamFL->Count() : 0;
  if (!initialised_ || n == 0 || !ParamQTEx) {
    SetOutcome(TaskOutcome::NoInput());
    return Variant();
  }
  // What a killed conversion left in the destination goes before this one writes there.
  TempFolderItem::SweepStaleWriteTemporaries(ParamFolder);
  const std::vector<fs::path> files = ParamFL->GetFiles();
  // Up to one picture per core is decoded, encoded and written under a temporary name at once.
  // The copies then take their names strictly in the list's order, one at a time (whoever
  // finishes lands every copy that is next in line), so the free names come out as one file
  // after the other would have them and two copies never race for one name.
  std::vector<std::optional<Written>> ready(files.size());
  std::mutex landing;
  size_t next = 0;
  fx::ThreadPool::Shared().Run(int(files.size()), fx::ThreadPool::DefaultWidth(), [&](int i) {
    Written written;
    written.outcome = TaskOutcome::Cancelled();
    // ReqCancel has set code 2 already: no new file is begun.
    if (!IsCanceled()) {
      const fs::path& file = files[size_t(i)];
      const fs::path dest = BasicFileInfo::IsFolderItemExist(ParamFolder) ? ParamFolder : file.parent_path();
      try {
        written = Write(file, dest);
      } catch (const std::exception& e) {
        written.outcome = TaskOutcome::Failed(Exceptions::Message(e), QFile::decodeName(file.c_str()));
      }
    }
    std::lock_guard lock(landing);
    ready[size_t(i)] = std::move(written);
    for (; next < files.size() && ready[next]; ++next) {
      Written& first = *ready[next];
      if (IsCanceled()) {
        // The files landed stay; a copy written meanwhile goes.
        if (!first.temporary.empty()) SafeFileOps::RemoveItem(first.temporary);
      } else {
        const TaskOutcome outcome = first.outcome.IsDone() ? Land(first) : first.outcome;
        if (outcome.IsFailed()) Skip(outcome);
      }
      ready[next].reset();
      SetProgress(static_cast<int>(double(next) / double(files.size()) * 100));
    }
  });
  if (!IsCanceled()) {
    SetProgress(100);
    SetTaskInfo(MC::Finished());
  }
  return Variant();
}

void TExchangeImgFormat::Skip(const TaskOutcome& outcome) {
  ErrMng::LogError(QStringLiteral("TExchangeImgFormat"), QStringLiteral("failed to convert : ") +
                                                            ShownName(outcome.path) +
                                                            QStringLiteral(" -- ") + outcome.reason);
  AddFailure(outcome);
}

TExchangeImgFormat::Written TExchangeImgFormat::Write(const fs::path& file, const fs::path& dest) {
  const QString source = QFile::decodeName(file.c_str());
  Written written;
  written.dest = dest;
  SetTaskInfo(MC::FillMsg(MC::Opening_r(), FileFacts::DisplayName(file)));
  QImage picture = PictureViewerSettings::ShouldUseDefaultOpenAsPicture.load()
                             ? PictureCodec::Open(file)
                             : OSLib::OpenAsPictureWithAlpha(file);
  if (picture.isNull()) {
    // The decoder's words after the catalogue's: a text file named .png and a cut header are told apart.
    written.outcome = TaskOutcome::Failed(OSLib::WhyNotOpened(file), source);
    return written;
  }
  // Read with the picture: the copy keeps the form the picture was read in, and its turn upright.
  const PictureForm form = PictureForm::OfUpright(file);

  std::string oldExtension;
  FileAction::SplitName(file.filename().native(), written.body, oldExtension);
  // What cannot be written is told by the name the copy was to take: the destination's room or
  // rights are what failed, not the source's.
  const QString copy = CopyName(dest, written.body, ParamExtension);

  // A copy, never in the source's place: the source keeps whatever its copy cannot take.
  QByteArray encoded;
  if (const TaskOutcome outcome = PictureWrite::Encode(*ParamQTEx, picture, file, false, encoded, form); !outcome.IsDone()) {
    written.outcome = TaskOutcome::Failed(outcome.reason, source);
    return written;
  }

  // A new private file under a random name in dest: nothing else can be in its place, and the
  // rename below stays on one device.
  for (int attempt = 0; attempt < kExchangeRenameAttempts && written.temporary.empty(); ++attempt) {
    const fs::path name = dest / TempFolderItem::WriteTemporaryName(QRandomGenerator::system()->generate64());
    try {
      if (TextFileIO::WriteNew(name, encoded)) written.temporary = name;
    } catch (const IOException& e) {
      // A full disk or a folder that refuses writing: nothing was left behind.
      written.outcome =
          TaskOutcome::Failed(e.ErrorNumber() != 0 ? TextFileIO::ErrnoText(e.ErrorNumber()) : e.Message(), copy);
      return written;
    }
  }
  if (written.temporary.empty()) {
    written.outcome = TaskOutcome::Failed(TextFileIO::ErrnoText(EEXIST), copy);
    return written;
  }
  ExchangeTemporary guard(written.temporary);
  if (::chmod(written.temporary.c_str(), 0666 & ~ExchangeUmask()) != 0) {
    written.outcome = TaskOutcome::Failed(TextFileIO::ErrnoText(errno), copy);
    return written;
  }
  guard.Keep();
  return written;
}

TaskOutcome TExchangeImgFormat::Land(Written& written) {
  ExchangeTemporary guard(written.temporary);
  const std::string extension = QFile::encodeName(ParamExtension).toStdString();
  for (int attempt = 0; attempt < kExchangeRenameAttempts; ++attempt) {
    // Looked up again each time: a name taken since is passed over.
    const std::string newName = FileAction::FindName(written.dest, written.body, extension);
    if (newName.empty()) break;
    SetTaskInfo(MC::FillMsg(MC::Saving_r(), QFile::decodeName(newName.c_str())));
    if (BeforeRename) BeforeRename(written.temporary, written.dest / newName);
    const int result = SafeFileOps::RenameNoReplace(written.temporary, written.dest / newName);
    if (result == 0) {
      guard.Keep();
      return TaskOutcome::Done();
    }
    if (result != EEXIST)
      return TaskOutcome::Failed(TextFileIO::ErrnoText(result), TextFileIO::PathText(written.dest / newName));
  }
  return TaskOutcome::Failed(TextFileIO::ErrnoText(EEXIST), CopyName(written.dest, written.body, ParamExtension));
}
