// A TIFF written over a TIFF keeps its form field by field as libtiff reads it back: its
// compression, predictor, tiles and resolution as the file held them (the resolution swapped, to
// the same meaning, after a turn), and its pixels. A palette PNG with half-transparent entries
// converted in place to TIFF keeps its alpha. Every write goes the way a user makes it (the
// picture viewer's Ctrl+S, the batch edit's overwrite, the folder window's conversion in place)
// through the program's own exporter.
#include "UserWritesFixture.h"

#include "export/PictureCodec.h"
#include "picedit/PicEditRegistration.h"
#include "picedit/TPicEditTurn.h"
#include "picwindows/EditablePicture.h"
#include "picwindows/ImgFileSaver.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerPictureEditor.h"
#include "picwindows/PictureViewerSettings.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureWindowStatus.h"
#include "support/FakeViewerServices.h"
#include "tasks/TaskMng.h"
#include "viewer/OrvelImgSaveMng.h"
#include "viewer/ViewerOptionalFuncsInterface.h"
#include "viewer/ViewerServices.h"

#include <png.h>
#include <tiffio.h>

#include <QFile>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace TiffForms {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kWidth = 40, kHeight = 24;  // past a tile's edge both ways

// A TIFF's resolution fields as libtiff reads them (an absent unit as the inch it stands for).
struct Resolution {
  float x = 0, y = 0;
  int unit = 0;
  friend bool operator==(const Resolution&, const Resolution&) = default;
};

// How a TIFF is made, and what a reader finds in it.
struct TiffForm {
  uint16_t photometric = PHOTOMETRIC_RGB;
  uint16_t depth = 8;
  uint16_t samples = 3;
  uint16_t compression = COMPRESSION_LZW;
  uint16_t predictor = PREDICTOR_NONE;
  uint32_t tile = 0;  // square tiles of this size; 0 for strips
  std::optional<Resolution> resolution;
  friend bool operator==(const TiffForm&, const TiffForm&) = default;
};

void PrintTo(const TiffForm& f, std::ostream* out) {
  *out << "{photometric " << f.photometric << ", depth " << f.depth << ", samples " << f.samples << ", compression "
       << f.compression << ", predictor " << f.predictor << ", tile " << f.tile << ", resolution ";
  if (f.resolution)
    *out << f.resolution->x << " x " << f.resolution->y << " unit " << f.resolution->unit;
  else
    *out << "none";
  *out << "}";
}

// A TIFF's form and its pixels: each pixel's samples as 16-bit values, a palette's through its
// colour map.
struct TiffRead {
  TiffForm form;
  uint32_t width = 0, height = 0;
  std::vector<std::vector<uint16_t>> pixels;  // row by row, samples interleaved
  bool whole = false;
};

TiffRead ReadTiff(const fs::path& file) {
  TiffRead read;
  TIFF* tiff = TIFFOpen(file.c_str(), "r");
  if (!tiff) return read;
  TiffForm& f = read.form;
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &f.photometric);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &f.depth);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &f.samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &f.compression);
  // Only the codecs that take a predictor have the field.
  if (f.compression == COMPRESSION_LZW || f.compression == COMPRESSION_ADOBE_DEFLATE)
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PREDICTOR, &f.predictor);
  uint32_t tileLength = 0;
  if (TIFFIsTiled(tiff)) {
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &f.tile);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
    if (tileLength != f.tile) return read;
  }
  Resolution r;
  uint16_t unit = 0;
  if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &r.x) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &r.y)) {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    r.unit = unit;
    f.resolution = r;
  }
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &read.width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &read.height);
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (f.photometric == PHOTOMETRIC_PALETTE && !TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue)) return read;
  const size_t pixelBytes = size_t(f.samples) * f.depth / 8;
  // The rows' bytes, from strips or tiles.
  std::vector<std::vector<uint8_t>> rows(read.height, std::vector<uint8_t>(read.width * pixelBytes));
  bool whole = true;
  if (f.tile) {
    std::vector<uint8_t> tile(size_t(TIFFTileSize64(tiff)));
    for (uint32_t top = 0; top < read.height && whole; top += f.tile)
      for (uint32_t left = 0; left < read.width && whole; left += f.tile) {
        whole = TIFFReadTile(tiff, tile.data(), left, top, 0, 0) >= 0;
        for (uint32_t y = top; whole && y < std::min(read.height, top + f.tile); ++y)
          std::memcpy(rows[y].data() + left * pixelBytes, tile.data() + (y - top) * f.tile * pixelBytes,
                      std::min(f.tile, read.width - left) * pixelBytes);
      }
  } else {
    for (uint32_t y = 0; y < read.height && whole; ++y) whole = TIFFReadScanline(tiff, rows[y].data(), y, 0) == 1;
  }
  TIFFClose(tiff);
  for (const auto& bytes : rows) {
    std::vector<uint16_t>& pixels = read.pixels.emplace_back();
    for (uint32_t x = 0; x < read.width; ++x)
      for (int s = 0; s < f.samples; ++s) {
        const size_t at = x * pixelBytes + size_t(s) * f.depth / 8;
        const uint16_t value = f.depth == 16 ? uint16_t(bytes[at] | bytes[at + 1] << 8) : bytes[at];
        if (f.photometric == PHOTOMETRIC_PALETTE) {
          pixels.insert(pixels.end(), {red[value], green[value], blue[value]});
        } else {
          pixels.push_back(value);
        }
      }
  }
  read.whole = whole;
  return read;
}

// The value of sample s of pixel (x, y): no two neighbours alike, so a turn left undone shows.
uint16_t Sample(uint32_t x, uint32_t y, int s, uint16_t depth) {
  const uint32_t v = (x * 29 + y * 71 + uint32_t(s) * 101) % 256;
  return depth == 16 ? uint16_t(v * 257 + 1 + x) : uint16_t(v);  // 16-bit values no 8-bit one widens to
}

void WriteTiff(const fs::path& file, const TiffForm& f) {
  TIFF* tiff = TIFFOpen(file.c_str(), "w");
  ASSERT_TRUE(tiff);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, f.depth);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, f.samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, f.photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, f.compression);
  if (f.predictor != PREDICTOR_NONE) TIFFSetField(tiff, TIFFTAG_PREDICTOR, f.predictor);
  if (f.resolution) {
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, f.resolution->x);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, f.resolution->y);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, uint16_t(f.resolution->unit));
  }
  std::vector<uint16_t> map[3];
  if (f.photometric == PHOTOMETRIC_PALETTE) {
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 256; ++i) map[c].push_back(uint16_t(((i * (c + 3) * 37) % 256) * 257));
    TIFFSetField(tiff, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
  }
  const size_t pixelBytes = size_t(f.samples) * f.depth / 8;
  std::vector<std::vector<uint8_t>> rows(kHeight, std::vector<uint8_t>(kWidth * pixelBytes));
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x)
      for (int s = 0; s < f.samples; ++s) {
        const uint16_t v = Sample(x, y, s, f.depth);
        uint8_t* at = rows[y].data() + x * pixelBytes + size_t(s) * f.depth / 8;
        at[0] = uint8_t(v);
        if (f.depth == 16) at[1] = uint8_t(v >> 8);
      }
  if (f.tile) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, f.tile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, f.tile);
    std::vector<uint8_t> tile(size_t(TIFFTileSize64(tiff)));
    for (uint32_t top = 0; top < kHeight; top += f.tile)
      for (uint32_t left = 0; left < kWidth; left += f.tile) {
        std::fill(tile.begin(), tile.end(), 0);
        for (uint32_t y = top; y < std::min(kHeight, top + f.tile); ++y)
          std::memcpy(tile.data() + (y - top) * f.tile * pixelBytes, rows[y].data() + left * pixelBytes,
                      std::min(f.tile, kWidth - left) * pixelBytes);
        ASSERT_GE(TIFFWriteTile(tiff, tile.data(), left, top, 0, 0), 0);
      }
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kHeight);
    // libtiff's predictor works on the row it is given.
    for (uint32_t y = 0; y < kHeight; ++y) ASSERT_EQ(TIFFWriteScanline(tiff, rows[y].data(), y, 0), 1);
  }
  TIFFClose(tiff);
}

// pixels turned a quarter right: the bottom-left corner comes to the top left.
std::vector<std::vector<uint16_t>> TurnedRight(const TiffRead& read) {
  const size_t n = read.pixels.empty() ? 0 : read.pixels[0].size() / read.width;
  std::vector<std::vector<uint16_t>> turned(read.width, std::vector<uint16_t>(read.height * n));
  for (uint32_t y = 0; y < read.width; ++y)
    for (uint32_t x = 0; x < read.height; ++x)
      for (size_t s = 0; s < n; ++s) turned[y][x * n + s] = read.pixels[read.height - 1 - x][y * n + s];
  return turned;
}

// A palette PNG of the test's size whose entries are opaque, half transparent and clear, and
// its pixels as RGBA bytes.
std::vector<std::vector<uint8_t>> WritePalettePng(const fs::path& file) {
  constexpr int kColours = 6;
  const png_color colours[kColours] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {0, 0, 0}, {250, 250, 0}, {9, 99, 199}};
  const png_byte alphas[kColours] = {255, 128, 64, 0, 255, 200};
  std::vector<std::vector<uint8_t>> rgba;
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return rgba;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return {};
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_set_PLTE(png, info, colours, kColours);
  png_set_tRNS(png, info, alphas, kColours, nullptr);
  png_write_info(png, info);
  std::vector<png_byte> row(kWidth);
  for (uint32_t y = 0; y < kHeight; ++y) {
    std::vector<uint8_t>& expanded = rgba.emplace_back();
    for (uint32_t x = 0; x < kWidth; ++x) {
      const int i = int((x / 5 + y / 4) % kColours);
      row[x] = png_byte(i);
      expanded.insert(expanded.end(), {colours[i].red, colours[i].green, colours[i].blue, alphas[i]});
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
  return rgba;
}

// The ways a user writes a picture, with the picture edits registered.
class TiffFormTest : public ExportTest::UserWritesFixture {};

// Each form of TIFF saved over in the picture viewer after a turn right and back, after one turn
// right, as a batch edit turned right and back, and replaced by Save As with its own picture:
// every field as it was (after one turn the resolution's x and y swapped, the tiles as they were)
// and the pixels as they were or turned.
TEST_F(TiffFormTest, ASaveOverATiffKeepsItsFormFieldByField) {
  struct Row {
    const char* name;
    TiffForm form;
  };
  const Resolution dpi300{300, 300, RESUNIT_INCH}, dpi72{72, 72, RESUNIT_INCH};
  const Resolution noUnit{1, 1, RESUNIT_NONE}, cm{118.11f, 59.055f, RESUNIT_CENTIMETER};
  const Resolution uneven{200, 100, RESUNIT_INCH};
  const Row rows[] = {
      {"RGB, LZW with predictor, 300 dpi", {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW, PREDICTOR_HORIZONTAL, 0, dpi300}},
      {"RGB, LZW without predictor, 72 dpi", {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW, PREDICTOR_NONE, 0, dpi72}},
      {"16-bit RGB, LZW with predictor, 72 dpi", {PHOTOMETRIC_RGB, 16, 3, COMPRESSION_LZW, PREDICTOR_HORIZONTAL, 0, dpi72}},
      {"16-bit grey, Deflate with predictor, no resolution",
       {PHOTOMETRIC_MINISBLACK, 16, 1, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL, 0, std::nullopt}},
      {"tiled RGB, Deflate, 1x1 without unit",
       {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL, 16, noUnit}},
      {"tiled 16-bit grey, LZW with predictor, uneven per cm",
       {PHOTOMETRIC_MINISBLACK, 16, 1, COMPRESSION_LZW, PREDICTOR_HORIZONTAL, 16, cm}},
      {"grey, PackBits, uneven dpi", {PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_PACKBITS, PREDICTOR_NONE, 0, uneven}},
      {"RGB, uncompressed, no resolution", {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_NONE, PREDICTOR_NONE, 0, std::nullopt}},
  };
  enum class Path { ViewerTurnedBack, ViewerTurned, BatchTurnedBack, SaveAsOver };
  const std::pair<Path, const char*> paths[] = {{Path::ViewerTurnedBack, "viewer Ctrl+S, turned right and left"},
                                                {Path::ViewerTurned, "viewer Ctrl+S, turned right"},
                                                {Path::BatchTurnedBack, "batch overwrite, turned right and left"},
                                                {Path::SaveAsOver, "Save As over it"}};
  int round = 0;
  for (const Row& row : rows)
    for (const auto& [path, pathName] : paths) {
      SCOPED_TRACE(std::string(row.name) + ", " + pathName);
      const fs::path file = MakeFolder(("form" + std::to_string(++round)).c_str()) / "pic.tif";
      WriteTiff(file, row.form);
      const TiffRead before = ReadTiff(file);
      ASSERT_TRUE(before.whole);
      ASSERT_EQ(before.form, row.form);
      switch (path) {
        case Path::ViewerTurnedBack: TurnAndSaveInViewer(file, {true, false}); break;
        case Path::ViewerTurned: TurnAndSaveInViewer(file, {true}); break;
        case Path::BatchTurnedBack:
          TurnInBatch(file, true);
          TurnInBatch(file, false);
          break;
        case Path::SaveAsOver: {
          const QImage picture = PictureCodec::Open(file);
          ASSERT_FALSE(picture.isNull());
          dialogs_->typedSaveAnswers.push_back({file, QString()});
          dialogs_->alertAnswers = {AlertButton::Action};  // yes, replace it
          EXPECT_EQ(OrvelImgSaveMng::SavePictureAs(picture, file.parent_path(), QStringLiteral("pic.tif")), file);
          break;
        }
      }
      const TiffRead after = ReadTiff(file);
      ASSERT_TRUE(after.whole);
      TiffForm expected = row.form;
      if (path == Path::ViewerTurned) {
        if (expected.resolution) std::swap(expected.resolution->x, expected.resolution->y);
        EXPECT_EQ(after.width, before.height);
        EXPECT_EQ(after.pixels, TurnedRight(before));
      } else {
        EXPECT_EQ(after.pixels, before.pixels);
      }
      EXPECT_EQ(after.form, expected);
    }
  // Each row: the batch asked twice whether to keep a copy first, Save As whether to replace the
  // file; nothing else was told.
  EXPECT_EQ(dialogs_->alerts.size(), 3u * std::size(rows)) << dialogs_->AlertMessages().join(" / ").toStdString();
}

// A palette PNG with opaque, half-transparent and clear entries, converted in place to TIFF from
// the folder window: the TIFF holds the same colours with the same alpha, and the PNG is gone
// only for it.
TEST_F(TiffFormTest, APalettePngWithHalfTransparentEntriesConvertedToTiffKeepsItsAlpha) {
  const fs::path folder = MakeFolder("palette");
  const fs::path png = folder / "pic.png";
  const std::vector<std::vector<uint8_t>> rgba = WritePalettePng(png);
  ASSERT_EQ(rgba.size(), size_t(kHeight));
  const auto viewer = ViewerOn(folder);
  Select(viewer, {"pic.png"});
  ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_ExchangeTo(viewer, QStringLiteral("TIFF")));
  RunPosted();
  EXPECT_TRUE(dialogs_->alerts.empty()) << dialogs_->AlertMessages().join(" / ").toStdString();
  const TiffRead tiff = ReadTiff(folder / "pic.tif");
  ASSERT_TRUE(tiff.whole);
  EXPECT_FALSE(fs::exists(png));
  // Straight RGBA, as the PNG's entries are.
  ASSERT_EQ(tiff.form.samples, 4);
  ASSERT_EQ(tiff.form.depth, 8);
  std::vector<std::vector<uint16_t>> expected;
  for (const auto& bytes : rgba) expected.emplace_back(bytes.begin(), bytes.end());
  EXPECT_EQ(tiff.pixels, expected);
  TIFF* t = TIFFOpen((folder / "pic.tif").c_str(), "r");
  ASSERT_TRUE(t);
  uint16_t count = 0;
  uint16_t* extra = nullptr;
  EXPECT_TRUE(TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &count, &extra) && count == 1 && extra[0] == EXTRASAMPLE_UNASSALPHA);
  TIFFClose(t);
}

}  // namespace
}  // namespace TiffForms
