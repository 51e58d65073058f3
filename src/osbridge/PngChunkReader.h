#pragma once
// The chunks of a PNG walked one after another from its signature: each chunk's place, type and
// length, as far as the chunks lie whole (length, type, data and checksum) in the bytes; the walk
// ends at the first one that does not, so that a length no file holds is never followed. The one
// walk of a PNG's chunks that the program's readers share (a file's form and chunks, the metadata
// chunks a save patches, the run of image data), over a PNG in memory or in a file. Any thread;
// one reader per walk, over bytes or a stream that outlive it.
#include <QByteArray>
#include <QByteArrayView>

#include <istream>
#include <optional>
#include <vector>

class PngChunkReader {
 public:
  struct Chunk {
    qsizetype at = 0;    // where the chunk starts (its length field), in the bytes or the file
    quint32 length = 0;  // of its data
    QByteArray type;

    qsizetype DataAt() const { return at + 8; }
    // Where the chunk after it starts.
    qsizetype End() const { return at + 12 + qsizetype(length); }
  };

  // The PNG that starts at from in png (the bytes before it are not read).
  explicit PngChunkReader(QByteArrayView png, qsizetype from = 0);
  // The PNG a stream holds from its start.
  explicit PngChunkReader(std::istream& in);

  // Whether the bytes start with a PNG's signature; a reader without it gives no chunk.
  bool IsPng() const { return png_; }
  // The next whole chunk; none at the end of the bytes or where a chunk does not lie whole in them.
  std::optional<Chunk> Next();
  // The data of a chunk Next gave; empty where it cannot be read.
  QByteArray Data(const Chunk& chunk) const;

  // Every whole chunk of the PNG that starts at from in png, in order.
  static std::vector<Chunk> All(QByteArrayView png, qsizetype from = 0);

 private:
  bool Read(qsizetype at, char* into, qsizetype bytes) const;

  QByteArrayView bytes_;
  std::istream* in_ = nullptr;
  qsizetype base_ = 0;  // where the PNG starts in the bytes given
  qsizetype size_ = 0;  // of the PNG's bytes, or of the stream
  qsizetype next_ = 0;  // where the next chunk starts
  bool png_ = false;
};
