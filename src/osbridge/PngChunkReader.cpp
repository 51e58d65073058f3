/*
 * Walks a PNG by its chunk headers: Next reads eight bytes and steps over the data, which is
 * fetched only when Data is asked for. Memory and stream share one bounds-checked Read. Offsets
 * inside count from the signature, while the places handed out have base_ added.
 */
#include "osbridge/PngChunkReader.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kSignatureBytes = 8;
constexpr qsizetype kChunkFrame = 12;  // length, type and checksum

}  // namespace

PngChunkReader::PngChunkReader(QByteArrayView png, qsizetype from) {
  // A start outside the bytes leaves png_ false, so Next gives nothing.
  if (from < 0 || from > png.size()) return;
  bytes_ = png.sliced(from);
  size_ = bytes_.size();
  png_ = bytes_.startsWith(QByteArrayView(kSignature, kSignatureBytes));
  next_ = kSignatureBytes;
  // Places are counted in png, the room before from included.
  base_ = from;
}

PngChunkReader::PngChunkReader(std::istream& in) : in_(&in) {
  in.clear();
  if (!in.seekg(0, std::ios::end)) return;
  const std::streamoff size = in.tellg();
  if (size < 0) return;
  size_ = qsizetype(size);
  char head[kSignatureBytes];
  png_ = Read(0, head, kSignatureBytes) && std::memcmp(head, kSignature, kSignatureBytes) == 0;
  next_ = kSignatureBytes;
}

bool PngChunkReader::Read(qsizetype at, char* into, qsizetype bytes) const {
  // Subtracting at from size_, rather than adding bytes to at, keeps the check from overflowing.
  if (at < 0 || bytes < 0 || at > size_ || bytes > size_ - at) return false;
  if (!in_) {
    std::memcpy(into, bytes_.data() + at, size_t(bytes));
    return true;
  }
  // An earlier read that failed or hit the end leaves flags that would make this one fail too.
  in_->clear();
  return bool(in_->seekg(std::streamoff(at))) && bool(in_->read(into, std::streamsize(bytes)));
}

std::optional<PngChunkReader::Chunk> PngChunkReader::Next() {
  char head[8];
  // With fewer than 12 bytes left no chunk fits, not even an empty one.
  if (!png_ || next_ > size_ - kChunkFrame || !Read(next_, head, 8)) return std::nullopt;
  const quint32 length = qFromBigEndian<quint32>(head);
  if (qint64(length) > qint64(size_ - next_ - kChunkFrame)) {
    png_ = false;  // the walk ends here: nothing after a chunk cut short is a chunk
    return std::nullopt;
  }
  Chunk chunk{base_ + next_, length, QByteArray(head + 4, 4)};
  // A first chunk with 13 data bytes starts at 8 and moves next_ to 33.
  next_ += kChunkFrame + qsizetype(length);
  return chunk;
}

QByteArray PngChunkReader::Data(const Chunk& chunk) const {
  QByteArray data(qsizetype(chunk.length), Qt::Uninitialized);
  // The chunk's place includes base_, which Read does not expect.
  if (!Read(chunk.DataAt() - base_, data.data(), data.size())) return {};
  return data;
}

std::vector<PngChunkReader::Chunk> PngChunkReader::All(QByteArrayView png, qsizetype from) {
  std::vector<Chunk> chunks;
  PngChunkReader reader(png, from);
  while (const std::optional<Chunk> chunk = reader.Next()) chunks.push_back(*chunk);
  return chunks;
}
