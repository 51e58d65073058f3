#include "osbridge/PictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The bytes after the last "." of the name, lower-cased; empty for none or a leading dot only.
QByteArray ExtensionOf(const fs::path& item) {
  const std::string name = item.filename().native();
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return QByteArray::fromStdString(name.substr(dot + 1)).toLower();
}

}  // namespace

PictureFile::PictureFile(const fs::path& item) {
  if (item.empty()) return;
  const int fd = ::open(item.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
      !file_.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return;
  }
  // The contents decide: ".jpg", ".JPEG" and a misnamed file all give the format they hold.
  reader_ = std::make_unique<QImageReader>(&file_);
  reader_->setDecideFormatFromContent(true);
  if (reader_->canRead()) return;
  // A few formats carry no signature (TGA among them): only their name tells them.
  const QByteArray extension = ExtensionOf(item);
  if (extension.isEmpty()) return;
  file_.seek(0);
  auto byName = std::make_unique<QImageReader>(&file_, extension);
  if (byName->canRead()) {
    reader_ = std::move(byName);
    return;
  }
  file_.seek(0);
  reader_ = std::make_unique<QImageReader>(&file_);
  reader_->setDecideFormatFromContent(true);
}
