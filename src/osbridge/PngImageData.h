#pragma once
// A PNG in memory parted around its image data (the run of IDAT chunks), so that the chunks
// before and after it can be rewritten without the image data being read or written again: what
// rewrites them gets a small stand-in PNG of the same chunks around one empty IDAT, and its
// result is put back around the image data. The PNG may start after room left for the chunks
// before its data to grow into: where they fit there, the image data stays where it was written;
// only where they outgrow it is the data moved, once, within its buffer. Any thread; values.
#include <QByteArray>

#include <optional>

class PngImageData {
 public:
  // The parts of the PNG that starts at from in png (the bytes before it are room); nothing when
  // there is no PNG whose chunks can be walked to one run of IDAT chunks.
  static std::optional<PngImageData> Of(const QByteArray& png, qsizetype from = 0);

  // The stand-in: the PNG's chunks before and after its image data, one empty IDAT between them.
  QByteArray StandIn(const QByteArray& png) const;
  // Puts the chunks before and after the empty IDAT of standIn (the stand-in rewritten) in place
  // of the PNG's around its image data, and png becomes that PNG alone (the room goes); false, png
  // as it was, when standIn holds no such IDAT.
  bool PutBack(QByteArray& png, const QByteArray& standIn) const;

 private:
  PngImageData(qsizetype from, qsizetype start, qsizetype end) : from_(from), start_(start), end_(end) {}

  qsizetype from_;   // where the PNG starts (its signature)
  qsizetype start_;  // where the first IDAT chunk starts (its length field)
  qsizetype end_;    // where the chunk after the last one starts
};
