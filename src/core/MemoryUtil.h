#pragma once
// Low-level memory helpers. StreamMemoryBlock is a fixed-size block of bytes with a read and
// write position and typed sequential access; the archive reader parses every record with it.
// Multi-byte values are little-endian whatever the host. Every read and write checks its bounds:
// one that would reach outside the block throws OutOfBoundsException and leaves Position as it
// was. MapLargeBlocks sets the process's allocator: main thread, once, at start.
#include <QByteArray>
#include <QtGui/qrgb.h>

#include <cstdint>

namespace MemoryUtil {

// The size in bytes of an Integer and of a pointer.
inline constexpr int64_t IntSize = 8;

// Blocks of kLargeBlock bytes or more (pictures: a 256 x 256 preview, a decode's buffer) are
// each mapped on their own from now on and go back to the system when freed, whichever thread
// frees them. Left to itself the allocator raises that limit to the largest block freed so far
// (a decode's buffer, megabytes), and from then on every worker thread's arena keeps the
// pictures it handed out and got back for reuse: with a dozen loader and thumbnail threads that
// is hundreds of megabytes the preview ledger has released and the process still holds.
inline constexpr int64_t kLargeBlock = int64_t{256} << 10;
void MapLargeBlocks();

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
