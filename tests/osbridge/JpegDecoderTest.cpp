#include "PictureFixtures.h"

#include "osbridge/JpegDecoder.h"
#include "osbridge/OSLib.h"
#include "support/MadePictures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace fs = std::filesystem;
using namespace PictureFixtures;

namespace {

class JpegDecoderTest : public ::testing::Test {
 protected:
  JpegDecoderTest() { Write(File(), Quadrants(1600, 1200), "jpeg"); }

  fs::path File() const { return temp_.Path() / "photo.jpg"; }
  QByteArray Bytes() const {
    QFile in(QFile::decodeName(File().c_str()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  }

  static QImage Read(JpegDecoder& decoder) {
    QImage picture(decoder.Size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    EXPECT_EQ(decoder.ReadInto(picture), JpegDecoder::Status::Ok);
    return picture;
  }

  TestSupport::ScopedTempDir temp_;
};

TEST_F(JpegDecoderTest, ReducedScaleIsTheSmallestThatCoversTheBox) {
  struct Case {
    QSize box;
    QSize decoded;
  };
  const Case cases[] = {{{128, 96}, {200, 150}},   {{200, 150}, {200, 150}},    {{201, 150}, {400, 300}},
                        {{100, 151}, {400, 300}},  {{800, 600}, {800, 600}},    {{801, 1}, {1600, 1200}},
                        {{3000, 3000}, {1600, 1200}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.box.width() << "x" << c.box.height());
    JpegDecoder decoder(File());
    ASSERT_EQ(decoder.ReadHeader(), JpegDecoder::Status::Ok);
    ASSERT_EQ(decoder.ScaleToCover(c.box), JpegDecoder::Status::Ok);
    EXPECT_EQ(decoder.Size(), c.decoded);
    const QImage picture = Read(decoder);
    EXPECT_FALSE(decoder.Damaged());
    const int w = picture.width(), h = picture.height();
    EXPECT_EQ(NearestQuadrantColour(picture.pixel(w / 4, h / 4)), kTopLeft);
    EXPECT_EQ(NearestQuadrantColour(picture.pixel(w * 3 / 4, h * 3 / 4)), kBottomRight);
  }
}

TEST_F(JpegDecoderTest, EighthStepsTakeTheSmallestEighthThatCoversTheBox) {
  struct Case {
    QSize box;
    QSize decoded;
  };
  const Case cases[] = {{{128, 96}, {200, 150}},   {{201, 150}, {400, 300}},   {{401, 300}, {600, 450}},
                        {{1000, 1}, {1000, 750}},  {{1400, 1050}, {1400, 1050}}, {{1401, 1}, {1600, 1200}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.box.width() << "x" << c.box.height());
    JpegDecoder decoder(File());
    ASSERT_EQ(decoder.ReadHeader(), JpegDecoder::Status::Ok);
    ASSERT_EQ(decoder.ScaleToCover(c.box, JpegDecoder::Steps::Eighths), JpegDecoder::Status::Ok);
    EXPECT_EQ(decoder.Size(), c.decoded);
    // Written over a picture that was never filled: every pixel comes from the file.
    QImage picture(decoder.Size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    ASSERT_EQ(decoder.ReadInto(picture), JpegDecoder::Status::Ok);
    EXPECT_FALSE(decoder.Damaged());
    const int w = picture.width(), h = picture.height();
    EXPECT_EQ(NearestQuadrantColour(picture.pixel(w / 4, h / 4)), kTopLeft);
    EXPECT_EQ(NearestQuadrantColour(picture.pixel(w * 3 / 4, h * 3 / 4)), kBottomRight);
    EXPECT_EQ(qAlpha(picture.pixel(w - 1, h - 1)), 255);
  }
}

TEST_F(JpegDecoderTest, DataThatEndsEarlyDecodesItsHeadAndCountsAsDamaged) {
  const QByteArray whole = Bytes();
  const QByteArray cut = whole.left(whole.size() / 3);
  const fs::path cutFile = temp_.Path() / "cut.jpg";
  QFile out(QFile::decodeName(cutFile.c_str()));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(cut);
  out.close();

  struct Source {
    const char* name;
    std::function<std::unique_ptr<JpegDecoder>()> make;
    bool damaged;
  };
  const Source sources[] = {
      {"whole file", [&] { return std::make_unique<JpegDecoder>(File()); }, false},
      {"whole in memory", [&] { return std::make_unique<JpegDecoder>(whole); }, false},
      {"cut file", [&] { return std::make_unique<JpegDecoder>(cutFile); }, true},
      {"cut in memory", [&] { return std::make_unique<JpegDecoder>(cut); }, true},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.name);
    const std::unique_ptr<JpegDecoder> decoder = source.make();
    ASSERT_EQ(decoder->ReadHeader(), JpegDecoder::Status::Ok);
    ASSERT_EQ(decoder->ScaleToCover(QSize(400, 300)), JpegDecoder::Status::Ok);
    const QImage picture = Read(*decoder);
    EXPECT_EQ(decoder->Damaged(), source.damaged);
    // The library's own words for the first thing it met.
    EXPECT_EQ(decoder->Fault(), source.damaged ? QStringLiteral("Premature end of JPEG file") : QString());
    EXPECT_EQ(NearestQuadrantColour(picture.pixel(50, 50)), kTopLeft);
  }
}

// A CMYK JPEG as a print workflow writes it, through libjpeg: inks that change along both sides,
// black heavy, so that a part left unwritten would show.
QByteArray CmykJpeg(int width, int height) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* memory = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &memory, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  info.write_Adobe_marker = TRUE;
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(size_t(width) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      JSAMPLE* ink = row.data() + size_t(x) * 4;
      ink[0] = JSAMPLE(x * 255 / width);
      ink[1] = JSAMPLE(y * 255 / height);
      ink[2] = 180;
      ink[3] = 230;
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  QByteArray bytes(reinterpret_cast<const char*>(memory), qsizetype(size));
  std::free(memory);
  jpeg_destroy_compress(&info);
  return bytes;
}

// Every kind of JPEG whose data ends early is shown with what it has and told as damaged:
// colour, grey and CMYK alike. A whole CMYK JPEG shows as Qt's own reader shows it.
TEST(JpegDamageTest, EveryKindOfJpegCutShortIsShownAndToldAsDamaged) {
  TestSupport::ScopedTempDir temp;
  QImage grey(240, 180, QImage::Format_Grayscale8);
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) grey.setPixel(x, y, qRgb(40 + x / 4, 40 + x / 4, 40 + x / 4));
  const auto qtJpeg = [](const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "jpeg", 95);
    return bytes;
  };
  const struct {
    const char* name;
    QByteArray whole;
  } kinds[] = {
      {"colour", qtJpeg(Quadrants(240, 180))},
      {"grey", qtJpeg(grey)},
      {"cmyk", CmykJpeg(240, 180)},
  };
  for (const auto& kind : kinds) {
    for (const bool cut : {false, true}) {
      SCOPED_TRACE(std::string(kind.name) + (cut ? " cut" : " whole"));
      const QByteArray bytes = cut ? kind.whole.left(kind.whole.size() / 3) : kind.whole;
      const fs::path file = temp.Path() / (std::string(kind.name) + (cut ? "-cut.jpg" : ".jpg"));
      QFile out(QFile::decodeName(file.c_str()));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(bytes);
      out.close();
      QString damage;
      const QImage picture = OSLib::OpenAsPictureWithAlpha(file, &damage);
      ASSERT_EQ(picture.size(), QSize(240, 180));
      EXPECT_EQ(damage.isEmpty(), !cut) << damage.toStdString();
      // What the file has is shown: the top rows are those of the whole file.
      const QImage fromWhole = OSLib::OpenAsPictureWithAlpha(temp.Path() / (std::string(kind.name) + ".jpg"));
      EXPECT_EQ(picture.copy(0, 0, 240, 8), fromWhole.copy(0, 0, 240, 8));
      if (!cut && std::string(kind.name) == "cmyk") {
        const QImage qt = QImage::fromData(bytes, "jpeg").convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied), qt);
      }
    }
  }
}

// A progressive JPEG keeps the coefficients of the whole picture while it decodes: a large
// one's in memory mapped for the decode, a small one's in the library's pools. Either decodes as
// Qt's own reader decodes it (the same library), whole or cut short, also cut inside its first
// scan, where rows never written must read as zero: by the decoder after a whole one on the same
// thread (so that memory the allocator hands out again holds the last decode's values), and
// opened as the viewer opens it.
TEST(JpegProgressiveTest, AProgressiveJpegDecodesAsQtsReaderDecodesIt) {
  TestSupport::ScopedTempDir temp;
  const auto progressive = [](int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb((x * 7) ^ y, (y * 5) ^ (x / 3), (x + y) & 255));
    const QByteArray bytes = MadePictures::ProgressiveJpeg(picture);
    EXPECT_FALSE(bytes.isEmpty());
    return bytes;
  };
  const QByteArray pictures[] = {progressive(240, 180), progressive(1600, 1200)};
  for (const QByteArray& whole : pictures) {
    for (const double kept : {1.0, 0.4, 0.02}) {
      const QByteArray bytes = whole.left(qsizetype(double(whole.size()) * kept));
      SCOPED_TRACE(testing::Message() << whole.size() << " bytes, " << bytes.size() << " kept");
      JpegDecoder before(whole);
      ASSERT_EQ(before.ReadHeader(), JpegDecoder::Status::Ok);
      QImage first(before.Size(), QImage::Format_ARGB32_Premultiplied);
      ASSERT_EQ(before.ReadInto(first), JpegDecoder::Status::Ok);

      JpegDecoder decoder(bytes);
      ASSERT_EQ(decoder.ReadHeader(), JpegDecoder::Status::Ok);
      QImage picture(decoder.Size(), QImage::Format_ARGB32_Premultiplied);
      ASSERT_EQ(decoder.ReadInto(picture), JpegDecoder::Status::Ok);
      EXPECT_EQ(decoder.Damaged(), kept < 1.0);
      const QImage qt = QImage::fromData(bytes, "jpeg").convertToFormat(QImage::Format_ARGB32_Premultiplied);
      ASSERT_EQ(qt.size(), picture.size());
      EXPECT_TRUE(picture == qt);

      const fs::path file = temp.Path() / "progressive.jpg";
      QFile out(QFile::decodeName(file.c_str()));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      out.write(bytes);
      out.close();
      QString damage;
      const QImage opened = OSLib::OpenAsPictureWithAlpha(file, &damage);
      EXPECT_TRUE(opened.convertToFormat(QImage::Format_ARGB32_Premultiplied) == qt);
      EXPECT_EQ(damage.isEmpty(), kept == 1.0) << damage.toStdString();
    }
  }
}

// A picture for a read: a small one from the allocator, a large one mapped in whole; either is
// filled in place and lives on in its copies.
TEST(JpegDecoderNewPictureTest, APictureIsFilledInPlaceAndLivesOnInItsCopies) {
  for (const QSize size : {QSize(64, 48), QSize(2048, 1024)}) {
    SCOPED_TRACE(size.width());
    QImage picture = JpegDecoder::NewPicture(size);
    ASSERT_EQ(picture.size(), size);
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    const uchar* memory = picture.constBits();
    picture.fill(Qt::red);
    EXPECT_EQ(picture.constBits(), memory) << "no copy on the first write";
    QImage copy = picture;
    picture = QImage();
    EXPECT_EQ(copy.pixelColor(size.width() - 1, size.height() - 1), QColor(Qt::red));
  }
  EXPECT_TRUE(JpegDecoder::NewPicture(QSize()).isNull());
}

}  // namespace
