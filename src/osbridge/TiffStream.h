#pragma once
// What libtiff reads from or writes to through its client procedures: a random-access device,
// and the words of the library's first error; and how a TIFF's resolution reads as a picture's.
// Shared by the TIFF decoder and encoder.
// Any thread; one stream per open file.
#include <QIODevice>
#include <QString>

#include <tiffio.h>

#include <limits>
#include <memory>

#include <QtGlobal>

struct TiffStream {
  QIODevice* device;
  QString why;

  struct Close {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
  };
  using Tiff = std::unique_ptr<TIFF, Close>;

  // The TIFF on the stream's device, opened from its start in mode ("r" to read, "w" to write;
  // never a mapping of the device), with errors kept in the stream and warnings (an unknown
  // tag) ignored; null when libtiff cannot open it.
  static Tiff Open(TiffStream& stream, const char* mode) {
    if (!stream.device->seek(0)) {
      stream.why = stream.device->errorString();
      return {};
    }
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return {};
    TIFFOpenOptionsSetErrorHandlerExtR(options, Failed, &stream);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Warned, nullptr);
    const QByteArray flags = QByteArray(mode) + 'm';
    Tiff tiff(TIFFClientOpenExt("", flags.constData(), &stream, ReadBytes, WriteBytes, SeekTo, CloseDevice, SizeOf,
                                MapNothing, UnmapNothing, options));
    TIFFOpenOptionsFree(options);
    return tiff;
  }

  // The dots per metre of a TIFF's resolution fields (unit as RESOLUTIONUNIT reads, an absent
  // one as inch), as Qt's reader sets them on the picture; false where a reader leaves the
  // picture's default: no unit, or a resolution beyond what a picture can hold (a damaged or
  // hostile file's).
  static bool DotsPerMetre(double x, double y, int unit, int& dotsX, int& dotsY) {
    const double perMetre = unit == RESUNIT_CENTIMETER ? 100.0 : unit == RESUNIT_INCH ? 100.0 / 2.54 : 0.0;
    const double fromX = x * perMetre, fromY = y * perMetre;
    constexpr double kMost = std::numeric_limits<int>::max();
    if (!(fromX >= 0.5 && fromX < kMost && fromY >= 0.5 && fromY < kMost)) return false;
    dotsX = qRound(fromX);
    dotsY = qRound(fromY);
    return true;
  }

 private:
  static QIODevice* DeviceOf(thandle_t handle) { return static_cast<TiffStream*>(handle)->device; }
  static tsize_t ReadBytes(thandle_t handle, tdata_t data, tsize_t size) {
    return tsize_t(DeviceOf(handle)->read(static_cast<char*>(data), qint64(size)));
  }
  static tsize_t WriteBytes(thandle_t handle, tdata_t data, tsize_t size) {
    return tsize_t(DeviceOf(handle)->write(static_cast<const char*>(data), qint64(size)));
  }
  static toff_t SeekTo(thandle_t handle, toff_t offset, int whence) {
    QIODevice* device = DeviceOf(handle);
    qint64 at = qint64(offset);
    if (whence == SEEK_CUR) at += device->pos();
    else if (whence == SEEK_END) at += device->size();
    // libtiff takes all ones for a failed seek.
    return device->seek(at) ? toff_t(at) : toff_t(-1);
  }
  static int CloseDevice(thandle_t) { return 0; }
  static toff_t SizeOf(thandle_t handle) { return toff_t(DeviceOf(handle)->size()); }
  static int MapNothing(thandle_t, tdata_t*, toff_t*) { return 0; }
  static void UnmapNothing(thandle_t, tdata_t, toff_t) {}
  static int Failed(TIFF*, void* user, const char*, const char* format, va_list args) {
    auto* stream = static_cast<TiffStream*>(user);
    if (stream->why.isEmpty()) stream->why = QString::vasprintf(format, args);
    return 1;
  }
  static int Warned(TIFF*, void*, const char*, const char*, va_list) { return 1; }
};
