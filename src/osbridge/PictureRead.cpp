#include "osbridge/PictureRead.h"

#include "core/DecodeStop.h"
#include "osbridge/PngDecoder.h"
#include "osbridge/TiffDecoder.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <cstdlib>
#include <limits>

namespace PictureRead {
namespace {

// Puts a device back where a check found it: the reader's handler may have read the header
// already and goes on from there.
class KeepPosition {
 public:
  explicit KeepPosition(QIODevice& device) : device_(device), at_(device.pos()) {}
  ~KeepPosition() { device_.seek(at_); }
  KeepPosition(const KeepPosition&) = delete;
  KeepPosition& operator=(const KeepPosition&) = delete;

 private:
  QIODevice& device_;
  qint64 at_;
};

quint32 U32At(const QByteArray& bytes, int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); }
quint16 U16At(const QByteArray& bytes, int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); }

// The BMP file header, then the start of the core (12 bytes) or information (40 and more) header.
constexpr int kBmpFileHeader = 14;
constexpr int kBmpHeaderRead = kBmpFileHeader + 20;
constexpr quint32 kCoreHeader = 12;
constexpr quint32 kInfoHeader = 40;
constexpr quint32 kOs2Header = 64;
enum BmpCompression : quint32 { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// Whether run-length coded rows reach the end of the picture: the end marker, or every row.
bool RunsComplete(const QByteArray& data, qint64 width, qint64 height, bool fourBits) {
  qint64 x = 0, y = 0;
  qsizetype i = 0;
  while (y < height) {
    // Data that stops with the last row full needs no end marker.
    if (i + 2 > data.size()) return y == height - 1 && x >= width;
    const auto count = quint8(data[i]), code = quint8(data[i + 1]);
    i += 2;
    if (count) {
      x += count;
      continue;
    }
    switch (code) {
      case 0:  // end of the row
        x = 0;
        ++y;
        break;
      case 1:  // end of the picture
        return true;
      case 2:  // a jump right and down
        if (i + 2 > data.size()) return false;
        x += quint8(data[i]);
        y += quint8(data[i + 1]);
        i += 2;
        break;
      default: {  // literal pixels, padded to an even number of bytes
        const qsizetype bytes = fourBits ? (code + 1) / 2 : code;
        i += (bytes + 1) & ~qsizetype{1};
        if (i > data.size()) return false;
        x += code;
      }
    }
  }
  return true;
}

// Why a BMP's pixel data is shorter than its header says; empty when it is all there, or for a
// header or coding the check does not know (the reader decides those).
QString CutBmp(QIODevice& device) {
  KeepPosition keep(device);
  if (!device.seek(0)) return {};
  const QByteArray header = device.read(kBmpHeaderRead);
  if (header.size() < kBmpFileHeader + 4 || !header.startsWith("BM")) return {};
  const qint64 offset = U32At(header, 10);
  const quint32 kind = U32At(header, kBmpFileHeader);
  qint64 width = 0, height = 0;
  int bits = 0;
  quint32 compression = kRgb;
  if (kind == kCoreHeader && header.size() >= kBmpFileHeader + 12) {
    width = U16At(header, 18);
    height = U16At(header, 20);
    bits = U16At(header, 24);
  } else if (kind >= kInfoHeader && header.size() >= kBmpHeaderRead) {
    width = qint32(U32At(header, 18));
    height = std::abs(qint64{qint32(U32At(header, 22))});
    bits = U16At(header, 28);
    compression = U32At(header, 30);
    // The bit-field codings of the OS/2 header mean other things.
    if (kind == kOs2Header && compression != kRgb && compression != kRle8 && compression != kRle4) return {};
  } else {
    return {};
  }
  if (width <= 0 || height <= 0 || bits <= 0) return {};
  const qint64 size = device.size();
  const QString cut = QStringLiteral("The pixel data ends before the %1 rows the header declares").arg(height);
  if (compression == kRle8 || compression == kRle4) {
    if (offset >= size || !device.seek(offset)) return cut;
    return RunsComplete(device.readAll(), width, height, compression == kRle4) ? QString() : cut;
  }
  if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields) return {};
  const qint64 rowBytes = (width * bits + 31) / 32 * 4;
  if (rowBytes > (std::numeric_limits<qint64>::max() - offset) / height) return cut;
  return offset + rowBytes * height > size ? cut : QString();
}

bool Skip(QIODevice& device, qint64 bytes) {
  return device.pos() + bytes <= device.size() && device.seek(device.pos() + bytes);
}

// Skips a run of GIF data sub-blocks through its empty closing block; false when the file ends
// first.
bool SkipSubBlocks(QIODevice& device) {
  for (char length = 0;;) {
    if (!device.getChar(&length)) return false;
    if (length == 0) return true;
    if (!Skip(device, quint8(length))) return false;
  }
}

// The size of a GIF colour table that a packed field announces, 0 for none.
qint64 ColourTableBytes(char packed) { return (packed & 0x80) ? 3 << ((packed & 7) + 1) : 0; }

// Whether the file ends before the GIF's first image does: the reader then shows the part that
// came and leaves the rest as the background.
bool CutGif(QIODevice& device) {
  KeepPosition keep(device);
  constexpr int kScreenHeader = 13;  // signature, version, logical screen descriptor
  constexpr int kImageHeader = 9;    // after the 0x2C separator
  if (!device.seek(0)) return false;
  const QByteArray header = device.read(kScreenHeader);
  if (header.size() < kScreenHeader) return false;
  if (!Skip(device, ColourTableBytes(header[10]))) return true;
  for (char block = 0;;) {
    if (!device.getChar(&block)) return true;
    if (block == 0x21) {  // an extension: its label, then sub-blocks
      char label = 0;
      if (!device.getChar(&label) || !SkipSubBlocks(device)) return true;
    } else if (block == 0x2C) {
      const QByteArray image = device.read(kImageHeader);
      char codeSize = 0;
      if (image.size() < kImageHeader || !Skip(device, ColourTableBytes(image[8])) || !device.getChar(&codeSize))
        return true;
      return !SkipSubBlocks(device);
    } else {
      // The trailer before any image, or no GIF block at all: the reader decides.
      return false;
    }
  }
}

// The picture of a direct decoder (PngDecoder::Read, TiffDecoder::Read), under the reader's
// allocation limit and at its scaled size.
using DirectDecoder = QImage (*)(QIODevice& device, qint64 limitBytes, QString& why);

Decoded ReadDirect(QImageReader& reader, QIODevice& device, DirectDecoder decode) {
  const qint64 limit = reader.allocationLimit() > 0 ? qint64{reader.allocationLimit()} << 20
                                                    : std::numeric_limits<qint64>::max();
  QString why;
  QImage picture = decode(device, limit, why);
  if (DecodeStop::Requested()) return {{}, Decoded::State::Stopped, {}};
  if (picture.isNull()) return {{}, Decoded::State::Failed, why};
  const QSize scaled = reader.scaledSize();
  if (scaled.isValid() && !scaled.isEmpty() && scaled != picture.size())
    picture = SmoothScaled(picture, scaled, Qt::IgnoreAspectRatio);
  return {picture, Decoded::State::Whole, {}};
}

// The file as Qt's readers see it while the decode may be stopped: the same bytes until the
// thread's stop flag is raised, then a failed read. Qt's readers read the file a block at a
// time as they decode, and give up at the first read that fails. Positions go to the file too,
// so that both stay at the same place.
class StoppableDevice : public QIODevice {
 public:
  explicit StoppableDevice(QIODevice& file) : file_(file) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QIODevice::seek(file.pos());
  }
  bool isSequential() const override { return false; }
  qint64 size() const override { return file_.size(); }
  bool seek(qint64 at) override { return file_.seek(at) && QIODevice::seek(at); }

 protected:
  qint64 readData(char* data, qint64 most) override {
    if (DecodeStop::Requested()) {
      setErrorString(QStringLiteral("The decode was stopped"));
      return -1;
    }
    return file_.read(data, most);
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QIODevice& file_;
};

// Qt's reader's picture, and its words when it gives none. While the thread's decodes may be
// stopped, a reader of the same settings reads the file from its start through a
// StoppableDevice (the reader given may own its device, which must not be swapped); the file is
// put back where it was.
QImage ReadByQt(QImageReader& reader, QString& why) {
  QIODevice* device = reader.device();
  if (!device || !DecodeStop::Armed() || device->isSequential()) {
    QImage picture = reader.read();
    if (picture.isNull()) why = reader.errorString();
    return picture;
  }
  KeepPosition keep(*device);
  if (!device->seek(0)) return {};
  StoppableDevice stoppable(*device);
  QImageReader stopping(&stoppable, reader.format());
  stopping.setAutoDetectImageFormat(reader.autoDetectImageFormat());
  stopping.setDecideFormatFromContent(reader.decideFormatFromContent());
  stopping.setAutoTransform(reader.autoTransform());
  stopping.setScaledSize(reader.scaledSize());
  stopping.setClipRect(reader.clipRect());
  stopping.setScaledClipRect(reader.scaledClipRect());
  stopping.setQuality(reader.quality());
  stopping.setBackgroundColor(reader.backgroundColor());
  QImage picture = stopping.read();
  if (picture.isNull()) why = stopping.errorString();
  return picture;
}

// Each pixel of picture (RGBA64 or RGBA64_Premultiplied) into format (the other of the two),
// premultiplied or not. Qt's own conversion from RGBA64 multiplies the alpha in twice.
QImage Converted(const QImage& picture, QImage::Format format) {
  QImage converted(picture.size(), format);
  if (converted.isNull()) return converted;
  const bool premultiply = format == QImage::Format_RGBA64_Premultiplied;
  for (int y = 0; y < picture.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgba64*>(picture.constScanLine(y));
    auto* out = reinterpret_cast<QRgba64*>(converted.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) out[x] = premultiply ? in[x].premultiplied() : in[x].unpremultiplied();
  }
  converted.setColorSpace(picture.colorSpace());
  converted.setDotsPerMeterX(picture.dotsPerMeterX());
  converted.setDotsPerMeterY(picture.dotsPerMeterY());
  return converted;
}

// Qt's reader's picture at the reader's scaled size. Qt's readers scale what they decode as
// QImage::scaled does, wrongly for 16-bit samples with straight alpha: such a picture is decoded
// at its size and scaled here, as SmoothScaled does it (a picture the reader turns is turned by
// then, its scaled size with it).
QImage ReadByQtScaled(QImageReader& reader, QString& why) {
  const QSize scaled = reader.scaledSize();
  if (!scaled.isValid() || scaled.isEmpty() || reader.imageFormat() != QImage::Format_RGBA64) return ReadByQt(reader, why);
  reader.setScaledSize(QSize());
  QImage picture = ReadByQt(reader, why);
  reader.setScaledSize(scaled);
  const bool turned = reader.autoTransform() && (reader.transformation() & QImageIOHandler::TransformationRotate90);
  const QSize target = turned ? scaled.transposed() : scaled;
  if (!picture.isNull() && picture.size() != target) picture = SmoothScaled(picture, target, Qt::IgnoreAspectRatio);
  return picture;
}

void SetAllocationLimit() { QImageReader::setAllocationLimit(kAllocationLimitMB); }
// Runs when the application object is made, or at once when this code is loaded later.
Q_COREAPP_STARTUP_FUNCTION(SetAllocationLimit)

std::atomic<uint64_t> mainThreadReads{0};

}  // namespace

Decoded Read(QImageReader& reader) {
  if (const QCoreApplication* application = QCoreApplication::instance();
      application && QThread::currentThread() == application->thread())
    ++mainThreadReads;
  QIODevice* device = reader.device();
  const QByteArray format = reader.format();
  if (device && format == "png" && PngDecoder::Takes(*device)) return ReadDirect(reader, *device, PngDecoder::Read);
  // A reader that turns the picture upright itself keeps the TIFFs it must turn.
  const bool turns = reader.autoTransform() && reader.transformation() != QImageIOHandler::TransformationNone;
  if (device && format == "tiff" && !turns && TiffDecoder::Takes(*device))
    return ReadDirect(reader, *device, TiffDecoder::Read);
  if (device && format == "bmp")
    if (QString cut = CutBmp(*device); !cut.isEmpty()) return {{}, Decoded::State::Failed, cut};
  const QString damage = StructuralDamage(reader);
  if (DecodeStop::Requested()) return {{}, Decoded::State::Stopped, {}};
  QString why;
  QImage picture = ReadByQtScaled(reader, why);
  if (DecodeStop::Requested()) return {{}, Decoded::State::Stopped, {}};
  if (picture.isNull()) return {{}, Decoded::State::Failed, why};
  if (!damage.isEmpty()) return {picture, Decoded::State::Damaged, damage};
  return {picture, Decoded::State::Whole, {}};
}

uint64_t MainThreadReads() { return mainThreadReads.load(); }

QString StructuralDamage(QImageReader& reader) {
  QIODevice* device = reader.device();
  if (device && reader.format() == "gif" && CutGif(*device))
    return QStringLiteral("The file ends before its first image does");
  return {};
}

QSize DeclaredSize(QImageReader& reader) {
  const QSize size = reader.size();
  if (size.width() > 0 && size.height() < 0) return {size.width(), -size.height()};
  return size;
}

QImage SmoothScaled(const QImage& picture, const QSize& size, Qt::AspectRatioMode mode) {
  if (picture.format() != QImage::Format_RGBA64) return picture.scaled(size, mode, Qt::SmoothTransformation);
  return Converted(Converted(picture, QImage::Format_RGBA64_Premultiplied).scaled(size, mode, Qt::SmoothTransformation),
                   QImage::Format_RGBA64);
}

}  // namespace PictureRead
