#include "osbridge/PictureFile.h"

#include <QByteArrayView>

#include <cerrno>
#include <cstring>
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

// The format that the file's first bytes name, for the formats with a signature; empty for any
// other. A reader given the format goes straight to its handler: one that must detect it asks
// every image plug-in in turn, loading all of them for the first picture opened. A file that
// only looks like one (a TGA header can begin as an icon's) is refused by that handler and
// detected as before.
QByteArray SignatureFormat(QIODevice& device) {
  const QByteArray head = device.peek(16);
  const auto starts = [&head](const char* bytes, qsizetype size) {
    return head.size() >= size && std::memcmp(head.constData(), bytes, static_cast<size_t>(size)) == 0;
  };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return "png";
  if (starts("\xff\xd8\xff", 3)) return "jpeg";
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "gif";
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return "tiff";
  if (starts("RIFF", 4) && head.size() >= 12 && head.mid(8, 4) == "WEBP") return "webp";
  if (starts("BM", 2)) return "bmp";
  if (starts("\x8aMNG\r\n\x1a\n", 8)) return "mng";
  if (starts("icns", 4)) return "icns";
  if (starts("\0\0\1\0", 4)) return "ico";
  if (head.size() >= 3 && head[0] == 'P' && QByteArrayView(" \t\r\n").contains(head[2])) {
    switch (head[1]) {
      case '1': case '4': return "pbm";
      case '2': case '5': return "pgm";
      case '3': case '6': return "ppm";
      default: break;
    }
  }
  return {};
}

}  // namespace

int PictureFile::OpenRegular(const fs::path& item, Kind& kind) {
  kind = Kind::Unopened;
  if (item.empty()) {
    errno = ENOENT;
    return -1;
  }
  // Not blocking: the open of a pipe then returns at once, and what it is shows before a read.
  const int fd = ::open(item.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0) {
    // A socket refuses the open itself (ENXIO), as may a device that is not the user's.
    const int error = errno;
    if (::stat(item.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) kind = Kind::Special;
    errno = error;
    return -1;
  }
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    kind = S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Special;
    ::close(fd);
    return -1;
  }
  // A regular file's reads never wait; its descriptor reads as any other.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  kind = Kind::Regular;
  return fd;
}

bool PictureFile::IsRegularFile(const fs::path& item) {
  Kind kind = Kind::Unopened;
  const int fd = OpenRegular(item, kind);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

PictureFile::PictureFile(const fs::path& item) {
  Kind kind = Kind::Unopened;
  const int fd = OpenRegular(item, kind);
  if (fd < 0) return;
  if (!file_.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return;
  }
  // The contents decide: ".jpg", ".JPEG" and a misnamed file all give the format they hold.
  if (const QByteArray format = SignatureFormat(file_); !format.isEmpty()) {
    auto bySignature = std::make_unique<QImageReader>(&file_, format);
    bySignature->setAutoDetectImageFormat(false);
    if (bySignature->canRead()) {
      reader_ = std::move(bySignature);
      return;
    }
    file_.seek(0);
  }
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
