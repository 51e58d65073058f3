/*
 * Checks the byte layout and bounds handling of StreamMemoryBlock. Reads and writes share one
 * position, which moves on by the size of the value, so the tests rewind before reading back what
 * they wrote. Numbers are little-endian and narrow writes keep the low bits. An access that does
 * not fit throws and leaves both the bytes and the position as they were.
 */
#include "core/Exceptions.h"
#include "core/MemoryUtil.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using MemoryUtil::StreamMemoryBlock;
using TestSupport::Hex;

namespace {

TEST(StreamMemoryBlock, ReadsUnsignedAndSignedLittleEndian) {
  auto s = StreamMemoryBlock::FromBytes(Hex("FF FF FF FF FF FF FF FF 84 03 0E 00 00 00"));
  // The same bytes read as unsigned here and as -1 by the signed read after the rewind. The final
  // position is 8 + 2 + 4 = 14.
  EXPECT_EQ(s.ReadUInt32Value(), 4294967295LL);
  s.SetPosition(0);
  EXPECT_EQ(s.ReadInt64Value(), -1);
  EXPECT_EQ(s.ReadUInt16Value(), 900);
  EXPECT_EQ(s.ReadUInt32Value(), 14);
  EXPECT_EQ(s.Position(), 14);
  EXPECT_EQ(MemoryUtil::IntSize, 8);
}

TEST(StreamMemoryBlock, WritesLowBitsLittleEndian) {
  const struct {
    void (StreamMemoryBlock::*write)(int64_t);
    int64_t value;
    const char* bytes;
  } cases[] = {
      {&StreamMemoryBlock::WriteUInt16Value, 70000, "70 11"},  // 70000 mod 65536 = 4464
      {&StreamMemoryBlock::WriteUInt16Value, 900, "84 03"},
      {&StreamMemoryBlock::WriteUInt32Value, -1, "FF FF FF FF"},
      {&StreamMemoryBlock::WriteUInt32Value, 14, "0E 00 00 00"},
      {&StreamMemoryBlock::WriteInt64Value, -2, "FE FF FF FF FF FF FF FF"},
  };
  for (const auto& c : cases) {
    const QByteArray expected = Hex(c.bytes);
    // The block has exactly the expected size, so a write of the wrong width would throw or stop
    // at another position.
    StreamMemoryBlock s(expected.size());
    (s.*c.write)(c.value);
    EXPECT_EQ(s.Bytes().toHex(' '), expected.toHex(' ')) << c.value;
    EXPECT_EQ(s.Position(), expected.size());
  }
  StreamMemoryBlock s(2);
  s.WriteUInt16Value(70000);
  s.SetPosition(0);
  EXPECT_EQ(s.ReadUInt16Value(), 4464);
}

TEST(StreamMemoryBlock, DoublesRoundTripUnchanged) {
  const double values[] = {2.75, -0.5, -0.0, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::denorm_min(), std::nan("0x1234")};
  for (double v : values) {
    StreamMemoryBlock s(8);
    s.WriteDoubleValue(v);
    s.SetPosition(0);
    const double back = s.ReadDoubleValue();
    // Compares bits because == would reject a NaN that came back intact and accept 0.0 in place of
    // -0.0.
    EXPECT_EQ(std::memcmp(&back, &v, 8), 0) << v;
  }
  StreamMemoryBlock s(8);
  s.WriteDoubleValue(2.75);
  // 2.75 is 1.375 times 2, which gives the bits 0x4006000000000000, stored lowest byte first.
  EXPECT_EQ(s.Bytes(), Hex("00 00 00 00 00 00 06 40"));
}

TEST(StreamMemoryBlock, BooleansAndColours) {
  auto s = StreamMemoryBlock::FromBytes(Hex("00 01 02 FF"));
  EXPECT_FALSE(s.ReadBooleanValue());
  EXPECT_TRUE(s.ReadBooleanValue());
  EXPECT_TRUE(s.ReadBooleanValue());  // any non-zero byte
  EXPECT_TRUE(s.ReadBooleanValue());

  // Stored as blue, green, red and then inverted alpha: 128 becomes 255 - 128 = 127, or 7F, and an
  // opaque colour ends in 00.
  const struct {
    QRgb colour;
    const char* bytes;
  } colours[] = {
      {qRgba(0x11, 0x22, 0x33, 255), "33 22 11 00"},
      {qRgba(0x11, 0x22, 0x33, 128), "33 22 11 7F"},
      {qRgba(0xFF, 0x00, 0x80, 0), "80 00 FF FF"},
  };
  for (const auto& c : colours) {
    StreamMemoryBlock w(4);
    w.WriteColorValue(c.colour);
    EXPECT_EQ(w.Bytes(), Hex(c.bytes)) << c.bytes;
    w.SetPosition(0);
    EXPECT_EQ(w.ReadColorValue(), c.colour) << c.bytes;
  }
}

TEST(StreamMemoryBlock, TextBytesStayAsTheyAre) {
  // The explicit length keeps the bytes after the embedded zero. The last two bytes are not valid
  // UTF-8, so any text conversion would show.
  const QByteArray text("a\0\xff\xc3(", 5);
  StreamMemoryBlock s(text.size());
  s.WriteStringValue(text);
  s.WriteStringValue({});
  EXPECT_EQ(s.Position(), 5);
  s.SetPosition(0);
  EXPECT_EQ(s.ReadStringValue(5), text);
  EXPECT_EQ(s.ReadStringValue(0), QByteArray());
  EXPECT_EQ(s.Position(), 5);
}

TEST(StreamMemoryBlock, OutOfBoundsLeavesPositionAndBytes) {
  auto s = StreamMemoryBlock::FromBytes(Hex("01 02 03 04 05 06"));
  // Two of the six bytes remain, so accesses of three bytes or more must fail.
  s.SetPosition(4);
  EXPECT_THROW(s.ReadUInt32Value(), OutOfBoundsException);
  EXPECT_THROW(s.ReadInt64Value(), OutOfBoundsException);
  EXPECT_THROW(s.ReadStringValue(3), OutOfBoundsException);
  EXPECT_THROW(s.ReadStringValue(-1), OutOfBoundsException);
  EXPECT_THROW(s.WriteUInt32Value(0), OutOfBoundsException);
  EXPECT_THROW(s.WriteStringValue("abc"), OutOfBoundsException);
  EXPECT_THROW(s.SkipBytes(3), OutOfBoundsException);
  EXPECT_EQ(s.Position(), 4);
  EXPECT_EQ(s.Bytes(), Hex("01 02 03 04 05 06"));
  // The last two bytes are still readable after all the failures, 05 being the low byte.
  EXPECT_EQ(s.ReadUInt16Value(), 0x0605);

  s.SetPosition(0);
  s.AddPosition(100);  // allowed; the next access fails
  EXPECT_EQ(s.Position(), 100);
  EXPECT_THROW(s.ReadBooleanValue(), OutOfBoundsException);
  s.SetPosition(-1);
  EXPECT_THROW(s.ReadBooleanValue(), OutOfBoundsException);
  s.SetPosition(0);
  // The second addition goes beyond what int64_t can hold; the position must still end up outside
  // the block.
  s.AddPosition(std::numeric_limits<int64_t>::max());
  s.AddPosition(std::numeric_limits<int64_t>::max());
  EXPECT_THROW(s.ReadUInt16Value(), OutOfBoundsException);
  EXPECT_THROW(StreamMemoryBlock(-1), OutOfBoundsException);
}

}  // namespace
