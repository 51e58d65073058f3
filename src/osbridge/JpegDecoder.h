#pragma once
// A direct JPEG decoder: libjpeg-turbo writes the pixels straight into a picture's 32-bit
// buffer, with no intermediate image and no format conversion. Colour, grey and CMYK JPEGs (CMYK
// as Qt's own reader shows it: each channel times black, the values taken as Adobe's inverted
// ones), so that every JPEG whose data ends early or is corrupt is told the same way (Damaged).
// One object per file and thread; errors of the library end the decode, never the process.
// Thumbnails ask for a reduced scale: the library then computes only what the smaller picture
// needs, which is several times less work than a full decode. A progressive JPEG's coefficients
// for the whole picture live in memory mapped for the decode alone (JpegCoefficientMemory).
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

class JpegDecoder {
 public:
  // Stopped: a read ended by the thread's stop flag (DecodeStop), which the library is asked
  // about between rows and between the scans of a progressive file; the picture is not whole.
  enum class Status { Ok, NotHandled, Failed, Stopped };

  explicit JpegDecoder(const std::filesystem::path& file);
  // Decodes a JPEG held in memory (an embedded thumbnail); the decoder keeps its own reference.
  explicit JpegDecoder(QByteArray data);
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // Reads the header; Size() is valid after Ok.
  Status ReadHeader();
  // The size of the picture the next read produces: the stored size, or the reduced one.
  QSize Size() const { return size_; }
  // The reduced scales to choose from: the halvings (1/8, 1/4, 1/2), or every eighth (1/8 to
  // 7/8), which the library also decodes for a fraction of the full cost.
  enum class Steps { Halvings, Eighths };
  // After ReadHeader: picks the smallest of the reduced scales whose picture still covers box
  // (stored orientation) in both directions; full size when none does.
  Status ScaleToCover(const QSize& box, Steps steps = Steps::Halvings);
  // Decodes into picture, a Format_ARGB32_Premultiplied image of Size() whose pixels need not
  // be set beforehand; rows the file lacks (a truncated file) come out opaque white.
  Status ReadInto(QImage& picture);
  // The same, turned upright by an EXIF orientation while decoding: picture is a
  // Format_ARGB32_Premultiplied image of PictureTurn::UprightSize(Size(), orientation).
  Status ReadUprightInto(QImage& picture, int orientation);
  // After ReadHeader and before a read: the embedded ICC colour profile, empty for none.
  QByteArray IccProfile();
  // After a read: whether the data ended early or the library met corrupt data on the way.
  bool Damaged() const;
  // After a read that is Damaged: the library's words for its first warning ("Premature end of
  // JPEG file"); empty otherwise.
  QString Fault() const;

  // A Format_ARGB32_Premultiplied picture of size for a read to fill. A large one has its memory
  // mapped in whole when it is made: for a one-off picture (the first of its size in a process),
  // faulting it in page by page as the rows arrive costs a good part of a reduced decode's own
  // time, most of all on a virtual machine. Pictures made again and again are better left to the
  // allocator, which reuses memory already mapped in. Null when the memory cannot be had.
  static QImage NewPicture(const QSize& size);

  // How many reads (ReadInto, ReadUprightInto) this process has made on the application's
  // thread (the QCoreApplication's), where a decode holds up the event loop: what tests count.
  static uint64_t MainThreadReads();

 private:
  struct State;
  std::unique_ptr<State> state_;
  QSize size_;
};
