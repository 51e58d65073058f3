#include "core/Exceptions.h"
#include "core/TextFileIO.h"
#include "osbridge/CGContext.h"
#include "osbridge/CGImageDestination.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <numbers>
#include <random>

namespace fs = std::filesystem;
using namespace OSLib;

namespace {

QImage White(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

CGImageRef Solid(int width, int height, QColor colour = Qt::red) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return CGImageRef(image);
}

// Writes image as the program writes a picture file: encoded in memory, then one atomic write.
bool WritePicture(const fs::path& file, const QImage& image, const QByteArray& format, int quality = -1,
                  int compression = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QString whyNot;
  if (!CGImageDestination::Encode(image, format, quality, buffer, &whyNot, compression)) {
    ADD_FAILURE() << whyNot.toStdString();
    return false;
  }
  return TextFileIO::WriteAtomic(file, bytes, &whyNot);
}

// The bounding box of the pixels that are not white, in device pixels.
QRect Painted(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
  return box;
}

QRect DrawFitted(QImage target, const CGImageRef& image) {
  {
    Graphics graphics(&target);
    CGContext context(&graphics);
    context.DrawImage(image);
  }
  return Painted(target);
}

TEST(CGContextFitted, ShrinksToFitAndCentresAtWholePixels) {
  struct Case {
    const char* name;
    QSize target, image;
    QRect expected;
  };
  const Case cases[] = {
      {"wider image shrinks", {100, 100}, {200, 100}, {0, 25, 100, 50}},
      {"smaller image keeps its size", {100, 100}, {50, 30}, {25, 35, 50, 30}},
      {"half a pixel is dropped", {99, 99}, {50, 50}, {24, 24, 50, 50}},
      {"same size fills", {64, 48}, {64, 48}, {0, 0, 64, 48}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DrawFitted(White(c.target.width(), c.target.height()), Solid(c.image.width(), c.image.height())),
              c.expected);
  }
}

TEST(CGContextFitted, FractionalTargetCountsItsWholeUnits) {
  // 151 pixels at ratio 1.5: 100.67 units wide, taken as 100.
  QImage target = White(151, 151);
  target.setDevicePixelRatio(1.5);
  const QRect painted = DrawFitted(target, Solid(200, 20));
  EXPECT_EQ(painted.width(), 150);  // 100 units; 100.67 would cover 151 pixels
  EXPECT_EQ(painted.left(), 0);
}

TEST(CGContextDrawing, ImageDrawingSwitchesAntialiasingOffForGood) {
  QImage target = White(40, 40);
  Graphics graphics(&target);
  graphics.Painter().setRenderHint(QPainter::Antialiasing, true);
  graphics.Painter().setRenderHint(QPainter::SmoothPixmapTransform, true);
  {
    CGContext context(&graphics);
    context.DrawImage(Solid(2, 2), GetCGRect(0, 0, 2, 2));
  }
  EXPECT_FALSE(graphics.Painter().testRenderHint(QPainter::Antialiasing));
  EXPECT_FALSE(graphics.Painter().testRenderHint(QPainter::SmoothPixmapTransform));
  graphics.SetForeColor(Qt::black);
  graphics.DrawLine(QPointF(3, 5), QPointF(37, 29));
  graphics.Painter().end();
  for (int y = 0; y < target.height(); ++y)
    for (int x = 0; x < target.width(); ++x) {
      const QRgb p = target.pixel(x, y);
      ASSERT_TRUE(p == qRgb(255, 255, 255) || p == qRgb(0, 0, 0) || p == qRgb(255, 0, 0))
          << "blended pixel at " << x << "," << y;
    }
}

TEST(CGContextDrawing, NilImageIsRefusedAfterSwitchingOff) {
  QImage target = White(10, 10);
  Graphics graphics(&target);
  graphics.Painter().setRenderHint(QPainter::Antialiasing, true);
  CGContext context(&graphics);
  EXPECT_THROW(context.DrawImage(CGImageRef(), GetCGRect(0, 0, 5, 5)), NilObjectException);
  EXPECT_THROW(context.DrawImage(CGImageRef()), NilObjectException);
  EXPECT_FALSE(graphics.Painter().testRenderHint(QPainter::Antialiasing));
  EXPECT_THROW(CGContext(nullptr), NilObjectException);
}

TEST(CGContextDrawing, TransformsTurnClockwiseAndStatesRestore) {
  QImage target = White(100, 100);
  {
    Graphics graphics(&target);
    graphics.SetForeColor(Qt::black);
    CGContext context(&graphics);
    context.SaveGState();
    context.TranslateCTM(50, 50);
    context.RotateCTM(std::numbers::pi / 2);  // a quarter turn clockwise: +x points down
    graphics.FillRect(QRectF(0, 0, 20, 5));
    context.RestoreGState();
    context.SaveGState();
    context.ConcatCTM(GetCGAffinTransform(1, 0, 0, 1, 80, 5));
    graphics.FillRect(QRectF(0, 0, 4, 4));
    context.RestoreGState();
    graphics.FillRect(QRectF(0, 90, 4, 4));  // back to the untransformed space
  }
  EXPECT_EQ(target.pixel(47, 60), qRgb(0, 0, 0));
  EXPECT_EQ(target.pixel(60, 52), qRgb(255, 255, 255));
  EXPECT_EQ(target.pixel(82, 7), qRgb(0, 0, 0));
  EXPECT_EQ(target.pixel(2, 92), qRgb(0, 0, 0));
}

TEST(CGContextDrawing, ShadowIsSetOnTheGraphicsAndStays) {
  QImage target = White(40, 40);
  Graphics graphics(&target);
  {
    CGContext context(&graphics);
    context.SetShadow(QSizeF(3, -3), 4);
  }
  EXPECT_TRUE(graphics.HasShadow());
  CGContext(&graphics).SetShadow(QSizeF(0, 0), 0);
  EXPECT_FALSE(graphics.HasShadow());
}

TEST(CGGeometry, MakersTakeSinglePrecision) {
  const CGRect rect = GetCGRect(16777217.0f, 1.5f, 2, 3);
  EXPECT_EQ(rect.x(), 16777216.0);
  EXPECT_EQ(rect.y(), 1.5);
  const CGAffineTransform t = GetCGAffinTransform(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(t.map(GetCGPoint(1, 1)), QPointF(1 + 3 + 5, 2 + 4 + 6));  // (a·x + c·y + tx, b·x + d·y + ty)
}

TEST(CGImageDestinationTest, WritesTheFourTypesAndRefusesOthers) {
  TestSupport::ScopedTempDir temp;
  const QImage image = Solid(21, 13, QColor(10, 120, 200)).GetPointer();
  const char* types[] = {"public.jpeg", "public.png", "public.tiff", "com.microsoft.bmp"};
  const QByteArray formats[] = {"jpeg", "png", "tiff", "bmp"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(types[i]);
    ASSERT_EQ(CGImageDestination::FormatForType(types[i]), formats[i]);
    const fs::path file = temp.Path() / ("out" + std::to_string(i));
    EXPECT_TRUE(WritePicture(file, image, CGImageDestination::FormatForType(types[i])));
    QImageReader reader(QFile::decodeName(file.c_str()));
    EXPECT_EQ(reader.format(), formats[i]);
    EXPECT_EQ(reader.read().size(), QSize(21, 13));
  }
  EXPECT_TRUE(CGImageDestination::FormatForType("com.compuserve.gif").isEmpty());
  EXPECT_TRUE(CGImageDestination::FormatForType("").isEmpty());
}

}  // namespace

namespace {

// A picture that JPEG quality shows in the file size: a gradient with fine detail.
CGImageRef Detailed(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 255 / width, (x * y) % 256, (x ^ y) & 0xff));
  return CGImageRef(image);
}

// Writes image in the Qt format with that JPEG quality and TIFF compression; the file's size.
qint64 WrittenSize(const fs::path& file, const QByteArray& format, const CGImageRef& image, int quality = -1,
                   int compression = -1) {
  EXPECT_TRUE(WritePicture(file, image.GetPointer(), format, quality, compression));
  EXPECT_EQ(QImageReader(QFile::decodeName(file.c_str())).size(), QSize(image.GetWidth(), image.GetHeight()));
  return QFile(QFile::decodeName(file.c_str())).size();
}

TEST(CGImageDestinationTest, TheJpegQualityAndTheTiffCompressionReachTheFile) {
  TestSupport::ScopedTempDir temp;
  // What a save dialog may offer: each listed type has its writer.
  const QStringList writable = CGImageDestination::WritableTypes();
  EXPECT_EQ(writable.mid(0, 2), (QStringList{"public.jpeg", "public.png"}));
  for (const QString& type : writable)
    EXPECT_FALSE(CGImageDestination::FormatForType(type).isEmpty()) << type.toStdString();
  const CGImageRef photo = Detailed(160, 120);
  const qint64 low = WrittenSize(temp.Path() / "low.jpg", "jpeg", photo, 20);
  const qint64 high = WrittenSize(temp.Path() / "high.jpg", "jpeg", photo, 95);
  const qint64 plain = WrittenSize(temp.Path() / "plain.jpg", "jpeg", photo);
  EXPECT_LT(low, high);
  EXPECT_LT(plain, high) << "no quality: the default quality (90)";
  EXPECT_GT(plain, low);

  const CGImageRef flat = Solid(200, 150, QColor(10, 120, 200));
  const qint64 none = WrittenSize(temp.Path() / "none.tif", "tiff", flat, -1, 0);
  const qint64 lzw = WrittenSize(temp.Path() / "lzw.tif", "tiff", flat, -1, 1);
  EXPECT_GE(none, 200 * 150 * 3);
  EXPECT_LT(lzw * 10, none);
  // A format with no use for a quality ignores it.
  EXPECT_GT(WrittenSize(temp.Path() / "q.png", "png", flat, 0), 0);
}

}  // namespace

namespace {

// Every file written through a destination (the clipboard's save, the viewers' exporter) holds
// an alpha channel only when the picture uses one, and the same pixels either way.
TEST(CGImageDestinationTest, AnOpaquePictureIsWrittenWithoutAlpha) {
  TestSupport::ScopedTempDir temp;
  const auto make = [](QImage::Format format, int alpha) {
    QImage picture(17, 11, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgba(15 * x, 23 * y, 200, x == 3 ? alpha : 255));
    return picture.convertToFormat(format);
  };
  struct Case {
    const char* name;
    QImage picture;
    bool alpha;  // whether the file holds an alpha channel
  };
  const Case pictures[] = {
      {"opaque", make(QImage::Format_ARGB32, 255), false},
      {"opaque premultiplied", make(QImage::Format_ARGB32_Premultiplied, 255), false},
      {"translucent", make(QImage::Format_ARGB32, 128), true},
      {"translucent premultiplied", make(QImage::Format_ARGB32_Premultiplied, 128), true},
  };
  for (const char* type : {"public.png", "public.tiff"}) {
    for (const Case& c : pictures) {
      SCOPED_TRACE(std::string(type) + ", " + c.name);
      const QString path = QFile::decodeName((temp.Path() / "out").c_str());
      ASSERT_TRUE(WritePicture(temp.Path() / "out", c.picture, CGImageDestination::FormatForType(type)));
      const QImage read(path);
      ASSERT_FALSE(read.isNull());
      EXPECT_EQ(read.hasAlphaChannel(), c.alpha);
      // Premultiplied: what the TIFF writer stores of a translucent picture.
      EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                c.picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
  }
}

// Smooth gradients under sensor-like noise, as a photo's rows are: what a PNG's row filters are
// for. Half see-through when asked.
QImage PhotoLike(QImage::Format format, bool seeThrough) {
  QImage picture(480, 320, QImage::Format_ARGB32);
  std::mt19937 random(11);
  std::uniform_int_distribution<int> noise(-3, 3);
  const auto level = [&](int value) { return std::clamp(value + noise(random), 0, 255); };
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgba(level(40 + x * 180 / 480), level(60 + y * 150 / 320), level(200 - (x + y) / 6),
                                   seeThrough && x < 240 ? 128 : 255));
  return picture.convertToFormat(format);
}

// Flat areas, lines and antialiased shapes, as a screenshot or a drawing is.
QImage FlatLike() {
  QImage picture(480, 320, QImage::Format_RGB32);
  picture.fill(QColor(236, 236, 236));
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int panel = 0; panel < 6; ++panel) {
    const QRect box((panel % 3) * 160 + 8, (panel / 3) * 160 + 8, 144, 144);
    painter.fillRect(box, panel % 2 ? Qt::white : QColor(40, 44, 52));
    painter.setPen(QPen(QColor(60, 120, 220), 3));
    painter.drawEllipse(box.center(), 40 + panel * 4, 30);
    for (int line = 0; line < 8; ++line) painter.drawLine(box.left() + 6, box.top() + 12 + line * 16, box.right() - 20 * (line % 3), box.top() + 12 + line * 16);
  }
  return picture;
}

// A saved PNG is no larger than 1.05 times what libpng makes of the same pixels with its
// adaptive row filters at zlib's level 6 (Qt's writer as it stands, a well-made PNG), photo or
// flat picture alike, within a hair for the chunks each adds; the pixels come back as they were.
TEST(CGImageDestinationTest, APngIsNoLargerThanAWellMadeOneOfTheSamePixels) {
  const struct {
    const char* name;
    QImage picture;
  } cases[] = {
      {"opaque, 8 bits", PhotoLike(QImage::Format_RGB32, false)},
      {"half see-through, 8 bits", PhotoLike(QImage::Format_ARGB32, true)},
      {"opaque, 16 bits", PhotoLike(QImage::Format_RGBX64, false)},
      {"grey", PhotoLike(QImage::Format_Grayscale8, false)},
      {"flat", FlatLike()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray saved;
    QBuffer savedDevice(&saved);
    savedDevice.open(QIODevice::WriteOnly);
    QString whyNot;
    ASSERT_TRUE(CGImageDestination::Encode(c.picture, "png", -1, savedDevice, &whyNot)) << whyNot.toStdString();
    QByteArray yardstick;
    QBuffer yardstickDevice(&yardstick);
    yardstickDevice.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&yardstickDevice, "png").write(c.picture));
    EXPECT_LE(double(saved.size()), double(yardstick.size()) * 1.05 + 64)
        << saved.size() << " bytes where libpng's adaptive filters make " << yardstick.size();
    QImage read;
    ASSERT_TRUE(read.loadFromData(saved, "png"));
    EXPECT_EQ(read.convertToFormat(c.picture.format()), c.picture);
  }
}

// A format without alpha gets a see-through picture laid on white, never the colours its
// transparent pixels hide (black, premultiplied).
TEST(CGImageDestinationTest, JpegAndBmpGetASeeThroughPictureOnWhite) {
  TestSupport::ScopedTempDir temp;
  QImage picture(16, 16, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, x < 8 ? qRgba(0, 0, 0, 0) : qRgb(20, 30, 220));
  for (const char* type : {"public.jpeg", "com.microsoft.bmp"}) {
    SCOPED_TRACE(type);
    const QString path = QFile::decodeName((temp.Path() / "out").c_str());
    ASSERT_TRUE(WritePicture(temp.Path() / "out", picture, CGImageDestination::FormatForType(type)));
    const QImage read(path);
    ASSERT_FALSE(read.isNull());
    EXPECT_FALSE(read.hasAlphaChannel());
    const QRgb clear = read.pixel(3, 8), blue = read.pixel(12, 8);
    EXPECT_GE(std::min({qRed(clear), qGreen(clear), qBlue(clear)}), 240) << std::hex << clear;
    EXPECT_GT(qBlue(blue), 180) << std::hex << blue;
    EXPECT_LT(qRed(blue), 70) << std::hex << blue;
  }
}

}  // namespace
