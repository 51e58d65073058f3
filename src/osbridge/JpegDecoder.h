#pragma once
// A direct JPEG decoder: libjpeg-turbo writes the pixels straight into a picture's 32-bit
// buffer, with no intermediate image and no format conversion. Colour and grey JPEGs only; a
// CMYK file answers NotHandled so that the caller takes the general decoder.
// One object per file and thread; errors of the library end the decode, never the process.
#include <QImage>
#include <QSize>
#include <cstdio>
#include <filesystem>
#include <memory>

class JpegDecoder {
 public:
  enum class Status { Ok, NotHandled, Failed };

  explicit JpegDecoder(const std::filesystem::path& file);
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // Reads the header; Size() is valid after Ok.
  Status ReadHeader();
  QSize Size() const { return size_; }
  // Decodes into picture, a Format_ARGB32_Premultiplied image of Size(); rows the file lacks
  // (a truncated file) keep what the picture held.
  Status ReadInto(QImage& picture);
  // The same, turned upright by an EXIF orientation while decoding: picture is a
  // Format_ARGB32_Premultiplied image of PictureTurn::UprightSize(Size(), orientation).
  Status ReadUprightInto(QImage& picture, int orientation);

 private:
  struct State;
  std::unique_ptr<State> state_;
  QSize size_;
};
