// A picture opened for editing, turned, mirrored, cut or resized and written over its file keeps
// its values: half-transparent 8-bit pixels are not premultiplied on the way, 16 bits a channel
// stay 16 bits, and the colour space the file names stays with the picture. The expected
// pixels are the source's own, moved by each edit's geometry, taken straight from the array the
// test wrote.
#include "EditTaskTesting.h"

#include "picedit/PictureResizer.h"
#include "picedit/TPicEditClop.h"
#include "picedit/TPicEditReflect.h"
#include "picedit/TPicEditResizer.h"
#include "picedit/TPicEditRotate.h"
#include "picedit/TPicEditTurn.h"

#include "osbridge/CGImageDestination.h"
#include "osbridge/OSLib.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <functional>
#include <vector>

namespace {

using EditTaskTesting::RunOn;

// One geometric edit: the task, and where each pixel of its result comes from in a source of
// size (x, y are the result's).
struct Geometry {
  const char* name;
  std::function<std::shared_ptr<Task>()> make;
  QSize (*size)(QSize source);
  QPoint (*from)(int x, int y, QSize source);
};

const QRect kCut(2, 1, 5, 4);

const Geometry kEdits[] = {
    {"turn left", [] { return std::shared_ptr<Task>(MakeTask<TPicEditTurn>(QImage(), false)); },
     [](QSize s) { return s.transposed(); }, [](int x, int y, QSize s) { return QPoint(s.width() - 1 - y, x); }},
    {"turn right", [] { return std::shared_ptr<Task>(MakeTask<TPicEditTurn>(QImage(), true)); },
     [](QSize s) { return s.transposed(); }, [](int x, int y, QSize s) { return QPoint(y, s.height() - 1 - x); }},
    {"mirror rows", [] { return std::shared_ptr<Task>(MakeTask<TPicEditReflect>(QImage(), true, false)); },
     [](QSize s) { return s; }, [](int x, int y, QSize s) { return QPoint(x, s.height() - 1 - y); }},
    {"mirror columns", [] { return std::shared_ptr<Task>(MakeTask<TPicEditReflect>(QImage(), false, true)); },
     [](QSize s) { return s; }, [](int x, int y, QSize s) { return QPoint(s.width() - 1 - x, y); }},
    {"cut", [] { return std::shared_ptr<Task>(MakeTask<TPicEditClop>(Coordinates::sRect{kCut.x(), kCut.y(), kCut.width(), kCut.height()})); },
     [](QSize) { return kCut.size(); }, [](int x, int y, QSize) { return QPoint(x + kCut.x(), y + kCut.y()); }},
};

// 9 x 7 straight-alpha pixels: the reported bands (30,60,220) at alpha 128 and (10,200,90) at
// 64 in the first two rows, then colours that differ everywhere under alphas from 1 to 255.
QImage HalfTransparent8() {
  QImage picture(9, 7, QImage::Format_ARGB32);
  const int alphas[] = {1, 33, 64, 127, 128, 129, 200, 254, 255};
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      QRgb pixel = qRgba((x * 37 + y * 11) % 256, (y * 53 + x * 7) % 256, (x * y * 7 + 5) % 256, alphas[(x + y) % 9]);
      if (y == 0) pixel = qRgba(30, 60, 220, 128);
      if (y == 1) pixel = qRgba(10, 200, 90, 64);
      picture.setPixel(x, y, pixel);
    }
  return picture;
}

// 9 x 7 pixels of 16 bits a channel whose low bytes all differ, half of them half-transparent.
QImage Deep16(bool translucent) {
  QImage picture(9, 7, translucent ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 7001 + y * 13 + 1), quint16(y * 9109 + x * 3 + 2),
                                                     quint16((x + 1) * (y + 5) * 1201), translucent && (x + y) % 2 ? quint16(32768 + x * 111 + y) : 65535));
  return picture;
}

// The source's pixels moved as the edit moves them, in the source's format.
QImage Expected(const QImage& source, const Geometry& edit) {
  QImage expected(edit.size(source.size()), source.format());
  for (int y = 0; y < expected.height(); ++y)
    for (int x = 0; x < expected.width(); ++x) {
      const QPoint at = edit.from(x, y, source.size());
      expected.setPixelColor(x, y, source.pixelColor(at));
    }
  return expected;
}

// How many pixels of two same-sized pictures differ in any channel, at 16 bits.
int DifferingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int differ = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixelColor(x, y).rgba64() != b.pixelColor(x, y).rgba64()) ++differ;
  return differ;
}

QByteArray Encoded(const QImage& picture, const QByteArray& format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QString whyNot;
  EXPECT_TRUE(OSLib::CGImageDestination::Encode(picture, format, -1, buffer, &whyNot)) << whyNot.toStdString();
  return bytes;
}

void WriteFile(const std::filesystem::path& file, const QByteArray& bytes) {
  QFile out(QString::fromStdString(file.string()));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  ASSERT_EQ(out.write(bytes), bytes.size());
}

// An 8-bit RGBA TIFF's samples as the file holds them (Qt's reader hands them over
// premultiplied): straight alpha when the file says its alpha is unassociated.
QImage TiffSamples8(const std::filesystem::path& file) {
  TIFF* tiff = TIFFOpen(file.c_str(), "r");
  if (!tiff) return {};
  uint32_t width = 0, height = 0;
  uint16_t bits = 0, samples = 0, extraCount = 0;
  uint16_t* extra = nullptr;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  const bool unassociated = TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount == 1 &&
                            extra[0] == EXTRASAMPLE_UNASSALPHA;
  QImage picture;
  if (bits == 8 && samples == 4 && unassociated) {
    picture = QImage(int(width), int(height), QImage::Format_RGBA8888);
    for (uint32_t y = 0; y < height; ++y) TIFFReadScanline(tiff, picture.scanLine(int(y)), y);
  }
  TIFFClose(tiff);
  return picture;
}

// An 8-bit RGBA TIFF with unassociated alpha holding the picture's straight values, written by
// libtiff itself, the usual kind other programs write.
void WriteStraightTiff8(const std::filesystem::path& file, const QImage& picture) {
  const QImage rows = picture.convertToFormat(QImage::Format_RGBA8888);
  TIFF* tiff = TIFFOpen(file.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(rows.width()));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(rows.height()));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(2));
  bool written = true;
  for (int y = 0; y < rows.height(); ++y)
    written = written && TIFFWriteScanline(tiff, const_cast<uchar*>(rows.constScanLine(y)), uint32_t(y)) == 1;
  TIFFClose(tiff);
  ASSERT_TRUE(written);
}

}  // namespace

// {turn left, turn right, mirror rows, mirror columns, cut} x {a PNG written over itself, a PNG
// written as a TIFF, a TIFF written over itself}: an 8-bit picture with half-transparent pixels
// keeps every value.
TEST(EditedValuesTest, EightBitEditsWriteTheSourceValuesMoved) {
  TestSupport::ScopedTempDir folder;
  const QImage source = HalfTransparent8();
  struct Column {
    const char* source;
    const char* written;
  };
  const Column columns[] = {{"png", "png"}, {"png", "tiff"}, {"tiff", "tiff"}};
  for (const Geometry& edit : kEdits) {
    for (const Column& column : columns) {
      const char* format = column.written;
      SCOPED_TRACE(std::string(edit.name) + " " + column.source + " written as " + format);
      const std::filesystem::path file = folder.Path() / (std::string("bands.") + column.source);
      if (std::string(column.source) == "tiff")
        WriteStraightTiff8(file, source);
      else
        WriteFile(file, Encoded(source, "png"));
      ASSERT_FALSE(HasFatalFailure());
      const QImage opened = OSLib::OpenAsPictureWithAlpha(file);
      ASSERT_EQ(opened.size(), source.size());
      const QImage edited = RunOn(*edit.make(), opened);
      ASSERT_FALSE(edited.isNull());
      const std::filesystem::path written = folder.Path() / (std::string("bands.") + format);
      WriteFile(written, Encoded(edited, format));
      const QImage read = std::string(format) == "png"
                              ? QImage(QString::fromStdString(written.string()), "png").convertToFormat(QImage::Format_ARGB32)
                              : TiffSamples8(written);
      ASSERT_FALSE(read.isNull());
      EXPECT_EQ(DifferingPixels(read, Expected(source, edit)), 0);
    }
  }
}

// The same edits, and a resize, of 16-bit PNGs and TIFFs written over their files: 16 bits a
// channel in the file, alpha only where the source has it, and for the geometric edits every
// value of the source, moved.
TEST(EditedValuesTest, SixteenBitEditsKeepSixteenBitsAndTheirValues) {
  TestSupport::ScopedTempDir folder;
  for (const bool translucent : {false, true}) {
    const QImage source = Deep16(translucent);
    for (const char* format : {"png", "tiff"}) {
      const std::filesystem::path file = folder.Path() / (std::string("deep.") + format);
      for (const Geometry& edit : kEdits) {
        SCOPED_TRACE(std::string(edit.name) + " " + format + (translucent ? " translucent" : " opaque"));
        WriteFile(file, Encoded(source, format));
        const QImage opened = OSLib::OpenAsPictureWithAlpha(file);
        ASSERT_EQ(opened.depth(), 64);
        WriteFile(file, Encoded(RunOn(*edit.make(), opened), format));
        const QImage read(QString::fromStdString(file.string()), format);
        EXPECT_EQ(read.depth(), 64);
        EXPECT_EQ(read.hasAlphaChannel(), translucent);
        EXPECT_EQ(DifferingPixels(read.convertToFormat(QImage::Format_RGBA64), Expected(source, edit)), 0);
      }
      SCOPED_TRACE(std::string("resize ") + format);
      WriteFile(file, Encoded(source, format));
      const QImage resized = RunOn(*MakeTask<TPicEditResizer>(QImage(), PictureResizer(200, 150)), OSLib::OpenAsPictureWithAlpha(file));
      ASSERT_EQ(resized.size(), QSize(18, 11));
      WriteFile(file, Encoded(resized, format));
      const QImage read(QString::fromStdString(file.string()), format);
      EXPECT_EQ(read.size(), QSize(18, 11));
      EXPECT_EQ(read.depth(), 64);
      // An opaque picture stays opaque: no alpha channel is added to it.
      EXPECT_EQ(read.hasAlphaChannel(), translucent);
    }
  }
}

namespace {

// An 8-bit RGBA PNG whose colours are described by gAMA and cHRM alone, written through libpng.
QByteArray GammaChromaticitiesPng(const QImage& picture) {
  struct Sink {
    QByteArray bytes;
  } sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const QImage rows = picture.convertToFormat(QImage::Format_RGBA8888);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &sink,
      [](png_structp p, png_bytep data, png_size_t length) {
        static_cast<Sink*>(png_get_io_ptr(p))->bytes.append(reinterpret_cast<const char*>(data), qsizetype(length));
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(rows.width()), png_uint_32(rows.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_set_gAMA(png, info, 1.0 / 1.8);
  png_set_cHRM(png, info, 0.3127, 0.329, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06);
  png_write_info(png, info);
  for (int y = 0; y < rows.height(); ++y) png_write_row(png, const_cast<png_bytep>(rows.constScanLine(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return sink.bytes;
}

}  // namespace

// A PNG whose colours come from its gamma and chromaticities keeps them through the edits and the
// write over it: the colour space read back is the one read first.
TEST(EditedValuesTest, AnEditsResultKeepsThePicturesColourSpace) {
  TestSupport::ScopedTempDir folder;
  const std::filesystem::path file = folder.Path() / "gamma.png";
  WriteFile(file, GammaChromaticitiesPng(HalfTransparent8()));
  const QColorSpace space = QImage(QString::fromStdString(file.string())).colorSpace();
  ASSERT_TRUE(space.isValid());
  ASSERT_NE(space, QColorSpace(QColorSpace::SRgb));
  std::vector<std::pair<const char*, std::function<std::shared_ptr<Task>()>>> edits;
  for (const Geometry& edit : kEdits) edits.emplace_back(edit.name, edit.make);
  edits.emplace_back("resize", [] { return std::shared_ptr<Task>(MakeTask<TPicEditResizer>(QImage(), PictureResizer(50, 50))); });
  // An edit that makes its result as 8-bit colour of its own, and sets no colour space on it.
  edits.emplace_back("rotate", [] { return std::shared_ptr<Task>(MakeTask<TPicEditRotate>()); });
  for (const auto& [name, make] : edits) {
    SCOPED_TRACE(name);
    const QImage opened = OSLib::OpenAsPictureWithAlpha(file);
    ASSERT_EQ(opened.colorSpace(), space);
    const QImage edited = RunOn(*make(), opened);
    EXPECT_EQ(edited.colorSpace(), space);
    const QImage read = QImage::fromData(Encoded(edited, "png"), "png");
    EXPECT_EQ(read.colorSpace(), space);
    EXPECT_NEAR(read.colorSpace().gamma(), 1.8, 0.01);
  }
}
