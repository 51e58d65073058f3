#include "osbridge/PngImageData.h"

#include "osbridge/PngChunkReader.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr qsizetype kChunkFrame = 12;  // length, type and checksum

// Where the run of IDAT chunks starts and ends in the PNG that starts at from in png; nothing
// when the chunks cannot be walked to it.
std::optional<std::pair<qsizetype, qsizetype>> DataRun(const QByteArray& png, qsizetype from = 0) {
  PngChunkReader chunks(png, from);
  qsizetype start = -1;
  while (const std::optional<PngChunkReader::Chunk> chunk = chunks.Next()) {
    const bool data = chunk->type == "IDAT";
    if (data && start < 0) start = chunk->at;
    if (!data && start >= 0) return std::pair(start, chunk->at);
  }
  return std::nullopt;
}

// An IDAT chunk with no data.
QByteArray EmptyData() {
  QByteArray chunk(4, '\0');
  chunk += "IDAT";
  QByteArray check(4, '\0');
  qToBigEndian(quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>("IDAT"), 4)), check.data());
  return chunk + check;
}

}  // namespace

std::optional<PngImageData> PngImageData::Of(const QByteArray& png, qsizetype from) {
  const auto run = DataRun(png, from);
  if (!run) return std::nullopt;
  return PngImageData(from, run->first, run->second);
}

QByteArray PngImageData::StandIn(const QByteArray& png) const {
  return png.mid(from_, start_ - from_) + EmptyData() + png.mid(end_);
}

bool PngImageData::PutBack(QByteArray& png, const QByteArray& standIn) const {
  const auto run = DataRun(standIn);
  if (!run || run->second - run->first != kChunkFrame) return false;
  const QByteArray before = standIn.left(run->first);
  const QByteArray after = standIn.mid(run->second);
  const qsizetype data = end_ - start_;
  if (before.size() <= start_) {
    // The chunks before the data go into the room ahead of it, and the data stays where it is.
    const qsizetype first = start_ - before.size();
    png.resize(end_ + after.size());
    char* bytes = png.data();
    std::memcpy(bytes + first, before.constData(), size_t(before.size()));
    std::memcpy(bytes + end_, after.constData(), size_t(after.size()));
    // Removing from the front moves where the array starts rather than its bytes.
    png.remove(0, first);
    return true;
  }
  const qsizetype size = before.size() + data + after.size();
  // The data is moved within the buffer, once, as far as the chunks before it outgrew their
  // room: an insert at the front would copy it all into a new buffer.
  png.resize(std::max(png.size(), size));
  char* bytes = png.data();
  std::memmove(bytes + before.size(), bytes + start_, size_t(data));
  std::memcpy(bytes, before.constData(), size_t(before.size()));
  std::memcpy(bytes + before.size() + data, after.constData(), size_t(after.size()));
  png.resize(size);
  return true;
}
