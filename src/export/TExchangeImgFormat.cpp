#include "export/TExchangeImgFormat.h"

#include "export/OrvelGraphicsExporter.h"
#include "export/PictureFile.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/TextFileIO.h"
#include "files/FList.h"
#include "fileops/FileAction.h"
#include "fileops/SafeFileOps.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/ImageMetadata.h"
#include "osbridge/OSLib.h"
#include "picwindows/PictureViewerSettings.h"
#include "viewer/SavePictureStep.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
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
  if (!list || !exporter || !SavePictureStep::IsWritable(folder) ||
      ExtensionLeavesFolder(extension))
    return;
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
    SetErrorCode(kNothingToConvert);
    return Variant();
  }
  for (int64_t i = 0; i < n; ++i) {
    // ReqCancel has set code 2 already; the files done stay.
    if (IsCanceled()) return Variant();
    const fs::path file = ParamFL->GetFileAtIndex(i);
    const fs::path dest = BasicFileInfo::IsFolderItemExist(ParamFolder) ? ParamFolder : file.parent_path();
    if (!Convert(file, dest))
      ErrMng::LogError(QStringLiteral("TExchangeImgFormat"),
                       QStringLiteral("failed to convert : ") + FileFacts::DisplayName(file));
    SetProgress(static_cast<int>(double(i) / double(n) * 100));
  }
  SetProgress(100);
  SetTaskInfo(MC::Finished());
  return Variant();
}

bool TExchangeImgFormat::Convert(const fs::path& file, const fs::path& dest) {
  SetTaskInfo(MC::FillMsg(MC::Opening_r(), FileFacts::DisplayName(file)));
  const QImage picture = PictureViewerSettings::ShouldUseDefaultOpenAsPicture.load()
                             ? PictureFile::Open(file)
                             : OSLib::OpenAsPictureByCoreGraphics(file);
  if (picture.isNull()) return false;

  std::string body;
  std::string oldExtension;
  FileAction::SplitName(file.filename().native(), body, oldExtension);
  const std::string extension = QFile::encodeName(ParamExtension).toStdString();
  std::string newName = FileAction::FindName(dest, body, extension);
  if (newName.empty()) return false;
  SetTaskInfo(MC::FillMsg(MC::Saving_r(), QFile::decodeName(newName.c_str())));

  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  try {
    ParamQTEx->SavePictureTo(buffer, picture);
  } catch (const IOException&) {
    return false;  // logged by the caller as a skipped file
  }

  // A new private file under a random name in dest: nothing else can be in its place, and the
  // rename below stays on one device.
  fs::path temporary;
  for (int attempt = 0; attempt < kExchangeRenameAttempts && temporary.empty(); ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, ".orvel-%016llx.tmp",
                  static_cast<unsigned long long>(QRandomGenerator::system()->generate64()));
    try {
      if (TextFileIO::WriteNew(dest / name, encoded)) temporary = dest / name;
    } catch (const IOException&) {
      return false;  // a full disk, say: nothing was left behind
    }
  }
  if (temporary.empty()) return false;
  ExchangeTemporary guard(temporary);

  // BMP holds no metadata; the other formats take the source's.
  if (ParamQTEx->OutputFileType() != QLatin1String("BMP")) {
    if (const std::shared_ptr<const ImageMetadata::Kept> kept = ImageMetadata::Keep(file)) {
      QSize size = PictureFile::StoredSize(temporary);
      if (!size.isValid()) size = ParamQTEx->Resize(picture).size();
      ImageMetadata::Restore(*kept, temporary, size.width(), size.height());
    }
  }
  if (::chmod(temporary.c_str(), 0666 & ~ExchangeUmask()) != 0) return false;

  for (int attempt = 0; attempt < kExchangeRenameAttempts; ++attempt) {
    if (BeforeRename) BeforeRename(temporary, dest / newName);
    const int result = SafeFileOps::RenameNoReplace(temporary, dest / newName);
    if (result == 0) {
      guard.Keep();
      return true;
    }
    if (result != EEXIST) return false;
    // Taken since it was looked up: the next free name.
    newName = FileAction::FindName(dest, body, extension);
    if (newName.empty()) return false;
  }
  return false;
}
