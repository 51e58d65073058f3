#pragma once
// What libtiff reads from or writes to through its client procedures: a random-access device,
// and the words of the library's first error. Shared by the TIFF decoder and encoder.
// Any thread; one stream per open file.
#include <QIODevice>
#include <QString>

#include <tiffio.h>

#include <memory>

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
