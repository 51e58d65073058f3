#pragma once
// Low-level memory helpers. StreamMemoryBlock is a fixed-size block of bytes with a read and
// write position and typed sequential access; the archive reader parses every record with it.
// Multi-byte values are little-endian whatever the host. Every read and write checks its bounds:
// one that would reach outside the block throws OutOfBoundsException and leaves Position as it
// was. ShareArenas sets the process's allocator: main thread, once, at start, before other threads.
#include <QByteArray>
#include <QtGui/qrgb.h>

#include <cstdint>

namespace MemoryUtil {

// The size in bytes of an Integer and of a pointer.
inline constexpr int64_t IntSize = 8;

// From now on the process's threads share kArenas allocator arenas. Left to itself the
// allocator gives each thread an arena of its own (up to eight per core), and each arena keeps,
// for its thread's reuse, the pictures and decode buffers that thread allocated and got back:
// with a dozen preview loader and thumbnail threads that is hundreds of megabytes the preview
// ledger has released and the process still holds. Shared arenas reuse what any thread freed.
inline constexpr int kArenas = 2;
void ShareArenas();

// The stored 32 bits of a colour: red in bits 16-23, green 8-15, blue 0-7 and the top byte
// 255 - alpha (0 = opaque), the inverse of Qt's alpha.
uint32_t ColourToBits(QRgb argb);
QRgb ColourFromBits(uint32_t bits);

class StreamMemoryBlock {
 public:
  // A zero-filled block of size bytes (OutOfBoundsException when negative).
  explicit StreamMemoryBlock(int64_t size);
  // A block holding a copy of bytes (implicitly shared until written).
  static StreamMemoryBlock FromBytes(const QByteArray& bytes);

  int64_t Size() const { return bytes_.size(); }
  const QByteArray& Bytes() const { return bytes_; }

  int64_t Position() const { return position_; }
  void SetPosition(int64_t position) { position_ = position; }
  // Not checked against the size: the next read or write fails instead.
  void AddPosition(int64_t delta);
  // Moves past length bytes that must lie inside the block; gives the offset where they start.
  int64_t SkipBytes(int64_t length);

  // The low 32 / 16 bits of value.
  void WriteUInt32Value(int64_t value);
  int64_t ReadUInt32Value();
  void WriteUInt16Value(int64_t value);
  int64_t ReadUInt16Value();
  void WriteInt64Value(int64_t value);
  int64_t ReadInt64Value();
  void WriteDoubleValue(double value);
  double ReadDoubleValue();
  // One byte: 1 for true; on reading, any non-zero byte is true.
  void WriteBooleanValue(bool value);
  bool ReadBooleanValue();
  // The 32 bits of ColourToBits.
  void WriteColorValue(QRgb argb);
  QRgb ReadColorValue();
  // The bytes as they are, without length or terminator.
  void WriteStringValue(const QByteArray& text);
  // length bytes, copied out unchanged (a negative length throws like a read past the end).
  QByteArray ReadStringValue(int64_t length);

 private:
  // Checks that width bytes fit at Position and returns where they start.
  int64_t Reserve(int64_t width) const;

  QByteArray bytes_;
  int64_t position_ = 0;
};

}  // namespace MemoryUtil
