/*
 * Packs numbers, colours and text into a byte block at a moving position and unpacks them again,
 * and caps the allocator's arenas. A typed accessor gets its offset from SkipBytes, which leaves
 * the bounds check to Reserve, and passes it to Put or Get, which check nothing themselves.
 */
#include "core/MemoryUtil.h"

#include "core/Exceptions.h"

#include <QtEndian>

#include <bit>
#include <cstring>

#include <malloc.h>

namespace MemoryUtil {

void ShareArenas() { mallopt(M_ARENA_MAX, kArenas); }

namespace {

// data() detaches shared storage first, so writing into a block made by FromBytes leaves the
// caller's array unchanged.
template <class T>
void Put(QByteArray& bytes, int64_t at, T value) {
  qToLittleEndian(value, bytes.data() + at);
}

template <class T>
T Get(const QByteArray& bytes, int64_t at) {
  return qFromLittleEndian<T>(bytes.constData() + at);
}

}  // namespace

// Half-transparent red 0x80FF0000 has alpha 128, so it is stored as 0x7FFF0000 (255 - 128 = 127);
// opaque red becomes 0x00FF0000.
uint32_t ColourToBits(QRgb argb) { return (uint32_t(255 - qAlpha(argb)) << 24) | (argb & 0xFFFFFFu); }

QRgb ColourFromBits(uint32_t bits) { return (uint32_t(255 - (bits >> 24)) << 24) | (bits & 0xFFFFFFu); }

StreamMemoryBlock::StreamMemoryBlock(int64_t size) {
  if (size < 0) throw OutOfBoundsException(QStringLiteral("negative memory block size %1").arg(size));
  bytes_ = QByteArray(qsizetype(size), '\0');
}

StreamMemoryBlock StreamMemoryBlock::FromBytes(const QByteArray& bytes) {
  StreamMemoryBlock block(0);
  block.bytes_ = bytes;
  return block;
}

// The sign tests keep the limit subtraction itself from overflowing: at position 10, a delta of
// INT64_MAX gives 10 > 0 and pins the position at INT64_MAX.
void StreamMemoryBlock::AddPosition(int64_t delta) {
  // Saturate instead of overflowing; any position outside the block fails on use.
  if (delta > 0 && position_ > INT64_MAX - delta) position_ = INT64_MAX;
  else if (delta < 0 && position_ < INT64_MIN - delta) position_ = INT64_MIN;
  else position_ += delta;
}

int64_t StreamMemoryBlock::Reserve(int64_t width) const {
  // Compares width with the room left, since position_ + width could overflow. In a block of 10 at
  // position 8, width 4 fails (4 > 2) and width 2 passes.
  if (width < 0 || position_ < 0 || position_ > Size() || width > Size() - position_)
    throw OutOfBoundsException(QStringLiteral("%1 bytes at position %2 reach outside a block of %3")
                                   .arg(width)
                                   .arg(position_)
                                   .arg(Size()));
  return position_;
}

int64_t StreamMemoryBlock::SkipBytes(int64_t length) {
  // Reserve throws before position_ moves, which is what leaves Position unchanged after a failed
  // access.
  const int64_t at = Reserve(length);
  position_ += length;
  return at;
}

// Each access reserves its bytes (checking the bounds and advancing Position) before touching them.

void StreamMemoryBlock::WriteUInt32Value(int64_t value) { Put(bytes_, SkipBytes(4), static_cast<uint32_t>(value)); }
int64_t StreamMemoryBlock::ReadUInt32Value() { return Get<uint32_t>(bytes_, SkipBytes(4)); }

void StreamMemoryBlock::WriteUInt16Value(int64_t value) { Put(bytes_, SkipBytes(2), static_cast<uint16_t>(value)); }
int64_t StreamMemoryBlock::ReadUInt16Value() { return Get<uint16_t>(bytes_, SkipBytes(2)); }

void StreamMemoryBlock::WriteInt64Value(int64_t value) { Put(bytes_, SkipBytes(8), value); }
int64_t StreamMemoryBlock::ReadInt64Value() { return Get<int64_t>(bytes_, SkipBytes(8)); }

void StreamMemoryBlock::WriteDoubleValue(double value) { Put(bytes_, SkipBytes(8), std::bit_cast<uint64_t>(value)); }
double StreamMemoryBlock::ReadDoubleValue() { return std::bit_cast<double>(Get<uint64_t>(bytes_, SkipBytes(8))); }

void StreamMemoryBlock::WriteBooleanValue(bool value) { bytes_[qsizetype(SkipBytes(1))] = value ? 1 : 0; }
bool StreamMemoryBlock::ReadBooleanValue() { return bytes_.at(qsizetype(SkipBytes(1))) != 0; }

void StreamMemoryBlock::WriteColorValue(QRgb argb) { Put(bytes_, SkipBytes(4), ColourToBits(argb)); }
QRgb StreamMemoryBlock::ReadColorValue() { return ColourFromBits(Get<uint32_t>(bytes_, SkipBytes(4))); }

void StreamMemoryBlock::WriteStringValue(const QByteArray& text) {
  const int64_t at = SkipBytes(text.size());
  if (!text.isEmpty()) std::memcpy(bytes_.data() + at, text.constData(), size_t(text.size()));
}

// SkipBytes must reject a negative length before the copy: QByteArray takes a negative size to
// mean zero-terminated text.
QByteArray StreamMemoryBlock::ReadStringValue(int64_t length) {
  // A deep copy: the block may be a view of someone else's bytes.
  return QByteArray(bytes_.constData() + SkipBytes(length), qsizetype(length));
}

}  // namespace MemoryUtil
