#include "osbridge/PngImageData.h"

#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The types of png's chunks in order, and the bytes of its IDAT chunks together.
std::vector<std::string> Types(const QByteArray& png, QByteArray* data = nullptr) {
  std::vector<std::string> types;
  for (qsizetype at = 8; at + 12 <= png.size();) {
    const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
    const QByteArray type = png.mid(at + 4, 4);
    types.push_back(type.toStdString());
    if (data && type == "IDAT") *data += png.mid(at, length + 12);
    at += length + 12;
  }
  return types;
}

// A PNG of noise (several IDAT chunks) with a text before its data and one after it.
QByteArray NoisyPng() {
  QImage noise(96, 96, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random.generate() | 0xFF000000u);
  noise.setText("Title", "before");
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(noise.save(&buffer, "PNG"));
  png.insert(png.size() - 12, PictureFixtures::PngChunk("tEXt", QByteArray("Comment\0after", 13)));
  return png;
}

// The chunks around the image data are rewritten on the stand-in (one grows before the data,
// one after it shrinks) and put back: the file holds the rewritten chunks in their places and
// the image data byte for byte, and reads as the same picture.
TEST(PngImageData, TheChunksAroundTheDataAreRewrittenOnAStandInAndPutBack) {
  const QByteArray png = NoisyPng();
  QByteArray data;
  const std::vector<std::string> types = Types(png, &data);
  ASSERT_GT(std::count(types.begin(), types.end(), "IDAT"), 1) << "the fixture's data in several chunks";
  const std::optional<PngImageData> parts = PngImageData::Of(png);
  ASSERT_TRUE(parts);

  QByteArray standIn = parts->StandIn(png);
  EXPECT_LT(standIn.size(), 200);
  std::vector<std::string> expected;
  for (const std::string& type : types)
    if (type != "IDAT" || expected.back() != "IDAT") expected.push_back(type);
  EXPECT_EQ(Types(standIn), expected);

  // A rewrite: a chunk put in after the header, the text after the data cut short.
  const QByteArray added = PictureFixtures::PngChunk("eXIf", QByteArray(300, 'x'));
  standIn.insert(33, added);
  const qsizetype after = standIn.indexOf("Comment");
  ASSERT_GT(after, 0);
  standIn.replace(after - 8, 12 + 13, PictureFixtures::PngChunk("tEXt", QByteArray("Comment\0a", 9)));

  QByteArray written = png;
  ASSERT_TRUE(parts->PutBack(written, standIn));
  QByteArray writtenData;
  std::vector<std::string> writtenTypes = Types(written, &writtenData);
  EXPECT_EQ(writtenData, data);
  EXPECT_EQ(writtenTypes[1], "eXIf");
  EXPECT_TRUE(written.contains(added));
  EXPECT_TRUE(written.contains(QByteArray("Comment\0a", 9)));
  EXPECT_FALSE(written.contains("after"));
  EXPECT_EQ(QImage::fromData(written), QImage::fromData(png));
}

// A PNG written after room: the rewritten chunks before its data go into the room, and the file
// is what it is without room (the PNG alone), its image data left where it was written while the
// chunks before it fit in the room (their own old place included); where they outgrow it, moved.
TEST(PngImageData, ThePngAfterRoomKeepsItsImageDataWhereItWasWritten) {
  const QByteArray png = NoisyPng();
  const struct {
    const char* name;
    qsizetype room;
    qsizetype added;  // bytes of an eXIf put in after the header; none when 0
    bool stays;
  } cases[] = {
      {"no room, the chunks before the data as large", 0, 0, true},
      {"room, the chunks before the data grown into it", 4096, 3000, true},
      {"room, the chunks before the data grown past it", 64, 3000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray written = QByteArray(c.room, '\x55') + png;
    written.detach();  // its own bytes, as an encoder's are
    const std::optional<PngImageData> parts = PngImageData::Of(written, c.room);
    ASSERT_TRUE(parts);
    QByteArray standIn = parts->StandIn(written);
    EXPECT_EQ(standIn, PngImageData::Of(png)->StandIn(png));
    if (c.added > 0) standIn.insert(33, PictureFixtures::PngChunk("eXIf", QByteArray(c.added, 'x')));
    QByteArray alone = png;
    ASSERT_TRUE(PngImageData::Of(png)->PutBack(alone, standIn));
    const qsizetype head = standIn.indexOf("IDAT") - 4;
    const char* data = written.constData() + c.room + png.indexOf("IDAT") - 4;
    ASSERT_TRUE(parts->PutBack(written, standIn));
    EXPECT_EQ(written, alone);
    EXPECT_EQ(written.constData() + head == data, c.stays);
  }
}

TEST(PngImageData, WhatIsNoWholePngOrNoStandInIsRefused) {
  const QByteArray png = NoisyPng();
  EXPECT_FALSE(PngImageData::Of(QByteArray("not a picture")));
  EXPECT_FALSE(PngImageData::Of(png.left(png.size() / 2))) << "cut inside its data";
  // A stand-in whose empty data chunk is gone leaves the file as it was.
  const std::optional<PngImageData> parts = PngImageData::Of(png);
  ASSERT_TRUE(parts);
  QByteArray written = png;
  EXPECT_FALSE(parts->PutBack(written, png));
  EXPECT_EQ(written, png);
}

}  // namespace
