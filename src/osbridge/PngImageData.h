#pragma once
// A PNG in memory parted around its image data (the run of IDAT chunks), so that the chunks
// before and after it can be rewritten without the image data being read or written again: what
// rewrites them gets a small stand-in PNG of the same chunks around one empty IDAT, and its
// result is put back around the image data, which moves only as far as the chunks before it
// grow or shrink. Any thread; values.
#include <QByteArray>

#include <optional>

class PngImageData {
 public:
  // The parts of png; nothing when png is no PNG whose chunks can be walked to one run of IDAT
  // chunks.
  static std::optional<PngImageData> Of(const QByteArray& png);

  // The stand-in: png's chunks before and after its image data, one empty IDAT between them.
  QByteArray StandIn(const QByteArray& png) const;
  // Puts the chunks before and after the empty IDAT of standIn (the stand-in rewritten) in place
  // of png's around its image data; false, png as it was, when standIn holds no such IDAT.
  bool PutBack(QByteArray& png, const QByteArray& standIn) const;

 private:
  PngImageData(qsizetype start, qsizetype end) : start_(start), end_(end) {}

  qsizetype start_;  // where the first IDAT chunk starts (its length field)
  qsizetype end_;    // where the chunk after the last one starts
};
