// How a file stores its pixels survives a write the way a user makes it: a JPEG saved over
// after a turn (in the picture viewer and as a batch edit) keeps its one grey component and
// its progressive coding, a bilevel TIFF changed in place to PNG or exported as one stays
// 1-bit grey, and a grey PNG or TIFF becomes a grey JPEG. The sources are made with libjpeg,
// libtiff and libpng, and what is written is read back with libjpeg and libpng.
#include "JpegProbe.h"
#include "UserWritesFixture.h"

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <QFile>
#include <QPainter>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace StoredForm {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 48, kHeight = 32;

// A JPEG of smooth tones, grey (one component) or colour, baseline or progressive.
void MakeJpeg(const fs::path& file, bool grey, bool progressive) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_TRUE(out);
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(size_t(kWidth) * size_t(info.input_components));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int at = x * info.input_components;
      row[size_t(at)] = JSAMPLE(x * 5 + y);
      if (!grey) {
        row[size_t(at + 1)] = JSAMPLE(y * 7);
        row[size_t(at + 2)] = JSAMPLE(200 - x * 3);
      }
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(out);
}

QImage Decoded(const fs::path& file) { return QImage(QFile::decodeName(file.c_str())).convertToFormat(QImage::Format_RGB32); }

// The mean difference of two pictures of one size, channel by channel; 255 for another size.
double MeanDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 255;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * a.width() * a.height());
}

// A grey TIFF of bits 1, 8 or 16 a sample: a bilevel page, white at zero as a fax stores it, in
// CCITT group 4; smooth tones, black at zero, with LZW.
void MakeGreyTiff(const fs::path& file, int bits) {
  TIFF* t = TIFFOpen(file.c_str(), "w");
  ASSERT_TRUE(t);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
  TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(bits == 1 ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW));
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(kHeight));
  std::vector<uint8_t> row(size_t(kWidth * bits + 7) / 8);
  for (int y = 0; y < kHeight; ++y) {
    std::fill(row.begin(), row.end(), uint8_t(0));
    for (int x = 0; x < kWidth; ++x) {
      if (bits == 1) {
        if ((x / 4 + y / 3) % 3 == 0) row[size_t(x / 8)] |= uint8_t(0x80u >> (x % 8));
      } else if (bits == 8) {
        row[size_t(x)] = uint8_t(x * 5 + y);
      } else {
        const uint16_t level = uint16_t((x * 5 + y) * 257);
        std::memcpy(row.data() + 2 * x, &level, 2);  // in the machine's order, as libtiff takes it
      }
    }
    ASSERT_EQ(TIFFWriteScanline(t, row.data(), uint32_t(y), 0), 1);
  }
  TIFFClose(t);
}

// A PNG of smooth grey tones, grey (with an alpha channel, half of it see-through) or RGB, with
// or without a gamma (which a reader takes for an RGB colour space).
void MakeGreyTonesPng(const fs::path& file, int colourType, double gamma = 0) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_TRUE(out);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_IHDR(png, info, kWidth, kHeight, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  if (gamma > 0) png_set_gAMA(png, info, gamma);
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  std::vector<png_byte> row(size_t(kWidth * channels));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      png_byte* pixel = row.data() + x * channels;
      std::fill_n(pixel, channels, png_byte(x * 5 + y));
      if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA) pixel[1] = x % 2 ? 128 : 255;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
}

struct PngHeader {
  bool read = false;
  int colourType = -1;
  int depth = 0;
};

PngHeader ReadPngHeader(const fs::path& file) {
  PngHeader header;
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return header;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, in);
    png_read_info(png, info);
    header.colourType = png_get_color_type(png, info);
    header.depth = png_get_bit_depth(png, info);
    header.read = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(in);
  return header;
}

class StoredFormTest : public ExportTest::UserWritesFixture {};

// Grey and colour, baseline and progressive JPEGs turned right and saved over in the viewer and
// as a batch edit: each keeps its number of components and its coding, and holds its pixels
// turned.
TEST_F(StoredFormTest, AJpegSavedOverKeepsItsGreyAndItsProgressiveCoding) {
  const struct {
    const char* name;
    bool grey;
    bool progressive;
  } sources[] = {
      {"grey, baseline", true, false},
      {"grey, progressive", true, true},
      {"colour, progressive", false, true},
      {"colour, baseline", false, false},
  };
  int round = 0;
  for (const auto& source : sources)
    for (const bool inViewer : {true, false}) {
      SCOPED_TRACE(std::string(source.name) + (inViewer ? ", viewer" : ", batch"));
      const fs::path file = MakeFolder(("jpeg" + std::to_string(++round)).c_str()) / "photo.jpg";
      MakeJpeg(file, source.grey, source.progressive);
      const QImage turned = Decoded(file).transformed(QTransform().rotate(90));
      if (inViewer)
        TurnAndSaveInViewer(file, {true});
      else
        TurnInBatch(file, true);
      const ExportTest::JpegProbe header = ExportTest::ProbeJpeg(file);
      ASSERT_TRUE(header.header);
      EXPECT_EQ(header.components, source.grey ? 1 : 3);
      EXPECT_EQ(header.progressive, source.progressive);
      EXPECT_LT(MeanDifference(Decoded(file), turned), 3.0);
    }
}

// A picture stored as grey in a PNG or TIFF (8 or 16 bits, bilevel, grey with alpha laid on white)
// changed in place to JPEG and exported as JPEG: one grey component, its pixels as they were.
// A PNG stored as RGB stays colour, whatever its pixels.
TEST_F(StoredFormTest, AGreyPictureBecomesAGreyJpeg) {
  const struct {
    const char* name;
    const char* file;
    std::function<void(const fs::path&)> make;
    int components;
  } sources[] = {
      {"8-bit grey PNG", "tones.png", [](const fs::path& f) { MakeGreyTonesPng(f, PNG_COLOR_TYPE_GRAY); }, 1},
      {"grey PNG stating a gamma", "tones.png", [](const fs::path& f) { MakeGreyTonesPng(f, PNG_COLOR_TYPE_GRAY, 0.45455); }, 1},
      {"grey PNG with alpha", "tones.png", [](const fs::path& f) { MakeGreyTonesPng(f, PNG_COLOR_TYPE_GRAY_ALPHA); }, 1},
      {"8-bit grey TIFF", "tones.tif", [](const fs::path& f) { MakeGreyTiff(f, 8); }, 1},
      {"16-bit grey TIFF", "tones.tif", [](const fs::path& f) { MakeGreyTiff(f, 16); }, 1},
      {"bilevel TIFF", "page.tif", [](const fs::path& f) { MakeGreyTiff(f, 1); }, 1},
      {"RGB PNG of grey pixels", "tones.png", [](const fs::path& f) { MakeGreyTonesPng(f, PNG_COLOR_TYPE_RGB); }, 3},
  };
  int round = 0;
  for (const auto& source : sources)
    for (const bool inPlace : {true, false}) {
      SCOPED_TRACE(std::string(source.name) + (inPlace ? ", changed in place" : ", exported"));
      const fs::path file = MakeFolder(("grey" + std::to_string(++round)).c_str()) / source.file;
      source.make(file);
      // What a JPEG reader shows of it: laid on white.
      QImage before(kWidth, kHeight, QImage::Format_RGB32);
      before.fill(Qt::white);
      QPainter(&before).drawImage(0, 0, QImage(QFile::decodeName(file.c_str())));
      const fs::path jpeg = inPlace ? ConvertInPlace(file, "JPEG", "jpg") : Export(file, "JPEG", "jpg");
      const ExportTest::JpegProbe header = ExportTest::ProbeJpeg(jpeg);
      ASSERT_TRUE(header.header);
      EXPECT_TRUE(header.whole);
      EXPECT_EQ(header.components, source.components);
      EXPECT_LT(MeanDifference(Decoded(jpeg), before), 3.0);
      // No RGB profile on one grey component, which colour-managed readers refuse.
      if (header.components == 1) {
        const QByteArray bytes = ExportTest::FileBytes(jpeg);
        const qsizetype icc = bytes.indexOf(QByteArray("ICC_PROFILE\0", 12));
        EXPECT_TRUE(icc < 0 || bytes.mid(icc + 14 + 16, 4) != "RGB ");
      }
    }
}

// A bilevel TIFF changed in place to PNG and exported as PNG: 1-bit grey, its pixels as they were.
TEST_F(StoredFormTest, ABilevelTiffBecomesA1BitGreyPng) {
  for (const bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "changed in place" : "exported");
    const fs::path file = MakeFolder(inPlace ? "inplace" : "export") / "page.tif";
    MakeGreyTiff(file, 1);
    const QImage before = Decoded(file);
    ASSERT_FALSE(before.isNull());
    const fs::path png = inPlace ? ConvertInPlace(file, "PNGf", "png") : Export(file, "PNGf", "png");
    const PngHeader header = ReadPngHeader(png);
    ASSERT_TRUE(header.read);
    EXPECT_EQ(header.colourType, PNG_COLOR_TYPE_GRAY);
    EXPECT_EQ(header.depth, 1);
    EXPECT_EQ(Decoded(png), before);
  }
}

}  // namespace
}  // namespace StoredForm
