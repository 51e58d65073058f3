// What a file holds beside its pixels reaches the file written from it, in that format's own
// place: its resolution with its unit (a JPEG's JFIF density, a PNG's pHYs, a TIFF's resolution
// fields) through a save, a change of format in place and an export; a PNG's texts in a TIFF's
// text fields and a JPEG's comment; the fields of a TIFF that an edit does not touch, and a
// bilevel TIFF's bits and fax coding; a PNG's significant bits and the chunks marked safe to
// copy. Every write goes the way a user makes it; the sources are made here with libjpeg, libpng
// and libtiff, and what is written is read back with them.
#include "JpegProbe.h"
#include "TiffComplaints.h"
#include "UserWritesFixture.h"

#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/ImageMetadata.h"
#include "osbridge/OSLib.h"
#include "osbridge/PictureFixtures.h"
#include "picedit/PictureResizer.h"
#include "picedit/TPicEditResizer.h"
#include "support/PostedTask.h"
#include "viewer/SavePictureStep.h"

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <QFile>
#include <QProcess>
#include <QTransform>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace FieldsAcrossFormats {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 40, kHeight = 24;

// ---- JPEG, through libjpeg.

using ExportTest::ExifToolTags;
using ExportTest::Jfif;

// Writes a JPEG of smooth colours with the density given (none: no JFIF header, as a camera's),
// a comment and an XMP packet where given, of size.
void MakeJpeg(const fs::path& file, const std::optional<Jfif>& density, const QByteArray& comment = {},
              const QByteArray& xmp = {}, QSize size = QSize(kWidth, kHeight)) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_TRUE(out);
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = JDIMENSION(size.width());
  info.image_height = JDIMENSION(size.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  info.write_JFIF_header = density ? TRUE : FALSE;
  if (density) {
    info.density_unit = UINT8(density->unit);
    info.X_density = UINT16(density->x);
    info.Y_density = UINT16(density->y);
  }
  jpeg_start_compress(&info, TRUE);
  if (!comment.isEmpty())
    jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.constData()), unsigned(comment.size()));
  if (!xmp.isEmpty()) {
    const QByteArray segment = QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + xmp;
    jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(segment.constData()), unsigned(segment.size()));
  }
  std::vector<JSAMPLE> row(size_t(size.width()) * 3);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      row[size_t(x * 3)] = JSAMPLE(x * 6);
      row[size_t(x * 3 + 1)] = JSAMPLE(y * 10);
      row[size_t(x * 3 + 2)] = JSAMPLE(128);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(out);
}

// What libjpeg reads of a JPEG: its density (none without a JFIF header), its comments, and
// whether it decodes whole.
ExportTest::JpegProbe ReadJpeg(const fs::path& file) { return ExportTest::ProbeJpeg(file); }

// ---- PNG, through libpng, and its chunks as the file holds them.

// Where a chunk stands: before the palette, between it and the pixel data, after the data.
enum class Region { BeforePalette, BeforeData, AfterData };

struct PngChunk {
  QByteArray type;
  QByteArray data;
  Region region;
  friend bool operator==(const PngChunk&, const PngChunk&) = default;
};

void PrintTo(const PngChunk& chunk, std::ostream* out) {
  *out << chunk.type.constData() << " (" << chunk.data.size() << " bytes, region " << int(chunk.region) << ")";
}

// Every chunk but the header, palette, pixel data and end.
std::vector<PngChunk> PngChunks(const fs::path& file) {
  QFile in(QFile::decodeName(file.c_str()));
  std::vector<PngChunk> chunks;
  if (!in.open(QIODevice::ReadOnly)) return chunks;
  const QByteArray bytes = in.readAll();
  Region region = Region::BeforePalette;
  for (qsizetype at = 8; at + 12 <= bytes.size();) {
    const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
    const QByteArray type = bytes.mid(at + 4, 4);
    if (type == "PLTE") region = Region::BeforeData;
    if (type == "IDAT") region = Region::AfterData;
    if (type != "IHDR" && type != "PLTE" && type != "IDAT" && type != "IEND")
      chunks.push_back({type, bytes.mid(at + 8, qsizetype(length)), region});
    at += 12 + qsizetype(length);
  }
  return chunks;
}

// The chunks of the given type.
std::vector<PngChunk> Of(const std::vector<PngChunk>& chunks, const char* type) {
  std::vector<PngChunk> of;
  for (const PngChunk& chunk : chunks)
    if (chunk.type == type) of.push_back(chunk);
  return of;
}

// A pHYs: dots per metre (unit 1) or a ratio (unit 0).
struct Phys {
  quint32 x = 0, y = 0;
  int unit = 0;
  friend bool operator==(const Phys&, const Phys&) = default;
};

std::optional<Phys> PhysOf(const fs::path& file) {
  const std::vector<PngChunk> phys = Of(PngChunks(file), "pHYs");
  if (phys.size() != 1 || phys[0].data.size() != 9) return std::nullopt;
  const char* data = phys[0].data.constData();
  return Phys{qFromBigEndian<quint32>(data), qFromBigEndian<quint32>(data + 4), int(quint8(data[8]))};
}

// Whether libpng reads the whole PNG without an error or a warning; its words otherwise.
std::string PngComplaint(const fs::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return image.message;
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  const std::string complaint = read && image.warning_or_error == 0 ? std::string() : std::string(image.message);
  png_image_free(&image);
  return complaint;
}

// A PNG made by libpng: its colour type and depth, samples of a pattern (a palette's indices
// below entries), the chunks set, and its size.
void MakePng(const fs::path& file, int colourType, int depth, const std::function<void(png_structp, png_infop)>& chunks,
             int entries = 0, QSize size = QSize(kWidth, kHeight)) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_TRUE(out);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    FAIL() << "libpng refused the test's PNG";
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  if (chunks) chunks(png, info);
  png_write_info(png, info);
  if (depth < 8) png_set_packing(png);
  const int channels = colourType == PNG_COLOR_TYPE_RGB ? 3 : 1, bytes = depth == 16 ? 2 : 1;
  const int top = colourType == PNG_COLOR_TYPE_PALETTE ? entries : 1 << std::min(depth, 8);
  std::vector<png_byte> row(size_t(size.width() * channels * bytes));
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x)
      for (int c = 0; c < channels; ++c) {
        const int value = (x * 7 + y * 13 + c * 29) % top;
        png_byte* at = row.data() + (x * channels + c) * bytes;
        at[0] = png_byte(value);
        if (bytes == 2) at[1] = png_byte(x);  // a low byte no 8-bit sample widens to
      }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
}

// A chunk libpng writes as it is given, at a place.
void PutChunk(png_structp png, png_infop info, const char* type, QByteArray data, int location) {
  png_unknown_chunk chunk{};
  std::memcpy(chunk.name, type, 5);
  chunk.data = reinterpret_cast<png_bytep>(data.data());  // copied by libpng
  chunk.size = size_t(data.size());
  chunk.location = png_byte(location);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, reinterpret_cast<png_const_bytep>(type), 1);
  png_set_unknown_chunks(png, info, &chunk, 1);
}

// ---- TIFF, through libtiff.

struct TiffResolution {
  float x = 0, y = 0;
  int unit = 0;
  friend bool operator==(const TiffResolution&, const TiffResolution&) = default;
};

// What libtiff reads of a TIFF's first directory, with its complaints while reading it whole.
struct TiffRead {
  bool whole = false;
  QStringList complaints;
  uint16_t photometric = 0, bits = 0, compression = 0, fillOrder = 0, sampleFormat = 0;
  std::optional<uint32_t> subfileType, faxOptions;
  std::vector<float> whitePoint, primaries;
  std::optional<std::pair<uint16_t, uint16_t>> pageNumber;
  std::optional<TiffResolution> resolution;
  std::map<uint32_t, QByteArray> texts;
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // ABGR as libtiff's RGBA image gives them, top row first
};

TiffRead ReadTiff(const fs::path& file) {
  TiffRead read;
  TIFF* tiff = ExportTest::OpenTiffRecording(file, &read.complaints);
  if (!tiff) return read;
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &read.photometric);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &read.bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &read.compression);
  TIFFGetField(tiff, TIFFTAG_FILLORDER, &read.fillOrder);
  TIFFGetField(tiff, TIFFTAG_SAMPLEFORMAT, &read.sampleFormat);
  uint32_t value = 0;
  if (TIFFGetField(tiff, TIFFTAG_SUBFILETYPE, &value)) read.subfileType = value;
  if ((read.compression == COMPRESSION_CCITTFAX3 && TIFFGetField(tiff, TIFFTAG_GROUP3OPTIONS, &value)) ||
      (read.compression == COMPRESSION_CCITTFAX4 && TIFFGetField(tiff, TIFFTAG_GROUP4OPTIONS, &value)))
    read.faxOptions = value;
  float* floats = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_WHITEPOINT, &floats)) read.whitePoint.assign(floats, floats + 2);
  if (TIFFGetField(tiff, TIFFTAG_PRIMARYCHROMATICITIES, &floats)) read.primaries.assign(floats, floats + 6);
  uint16_t page = 0, pages = 0, unit = 0;
  if (TIFFGetField(tiff, TIFFTAG_PAGENUMBER, &page, &pages)) read.pageNumber = std::pair(page, pages);
  TiffResolution resolution;
  if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resolution.x) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &resolution.y)) {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    resolution.unit = unit;
    read.resolution = resolution;
  }
  for (const uint32_t tag : {TIFFTAG_DOCUMENTNAME, TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_SOFTWARE, TIFFTAG_DATETIME,
                             TIFFTAG_ARTIST, TIFFTAG_COPYRIGHT}) {
    const char* text = nullptr;
    if (TIFFGetField(tiff, tag, &text) && text) read.texts[tag] = QByteArray(text);
  }
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &read.width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &read.height);
  read.pixels.resize(size_t(read.width) * read.height);
  read.whole = TIFFReadRGBAImageOriented(tiff, read.width, read.height, read.pixels.data(), ORIENTATION_TOPLEFT, 0) == 1;
  TIFFClose(tiff);
  return read;
}

// pixels of a width x height picture turned a quarter right.
std::vector<uint32_t> TurnedRight(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height) {
  std::vector<uint32_t> turned(pixels.size());
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) turned[size_t(x) * height + (height - 1 - y)] = pixels[size_t(y) * width + x];
  return turned;
}

// The saves over a file after a turn.
enum class Turn { ViewerTurnedBack, ViewerTurned, BatchTurnedBack, BatchTurned, ViewerTurnedSavedAs };

const char* NameOf(Turn turn) {
  switch (turn) {
    case Turn::ViewerTurnedBack: return "viewer, turned right and back";
    case Turn::ViewerTurned: return "viewer, turned right";
    case Turn::BatchTurnedBack: return "batch, turned right and back";
    case Turn::BatchTurned: return "batch, turned right";
    case Turn::ViewerTurnedSavedAs: return "viewer, turned right, saved as another file";
  }
  return "";
}

class FieldsAcrossFormatsTest : public ExportTest::UserWritesFixture {
 protected:
  void SaveOver(const fs::path& file, Turn turn) {
    switch (turn) {
      case Turn::ViewerTurnedBack: TurnAndSaveInViewer(file, {true, false}); break;
      case Turn::ViewerTurned: TurnAndSaveInViewer(file, {true}); break;
      case Turn::BatchTurnedBack:
        TurnInBatch(file, true);
        TurnInBatch(file, false);
        break;
      case Turn::BatchTurned: TurnInBatch(file, true); break;
      case Turn::ViewerTurnedSavedAs: ADD_FAILURE() << "a save as another file writes no file over"; break;
    }
  }

  // file changed in place into type (TIFF or JPEG) or exported to it; the file written.
  fs::path WrittenAs(const fs::path& file, const char* type, bool inPlace) {
    const char* extension = std::string(type) == "TIFF" ? "tif" : "jpg";
    return inPlace ? ConvertInPlace(file, type, extension) : Export(file, type, extension);
  }

  // Turns the file right in a picture viewer and saves it with Save As beside it; the file written.
  fs::path TurnAndSaveAsInViewer(const fs::path& file) {
    const fs::path written = file.parent_path() / ("saved-as" + file.extension().native());
    const auto viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(file));
    const std::shared_ptr<PictureViewerStatus> tab = viewer->Status()->GetStatus();
    const std::shared_ptr<EditablePicture> img = tab->GetImg();
    tab->GetEditor()->PostTask(MakeTask<TPicEditTurn>(QImage(), true));
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return !img->IsLocked() && img->CrIndex() == 1; }));
    dialogs_->typedSaveAnswers.push_back({written, QString()});
    EXPECT_TRUE(PictureViewerMng::SavePictureAs(tab));
    viewer->Close(false);
    return written;
  }
};

// ---- Resolution.

// Each source's resolution as each format states it: a JPEG's JFIF density (none: no JFIF
// header), a PNG's pHYs, a TIFF's fields.
struct Stated {
  std::optional<Jfif> jpeg;
  std::optional<Phys> png;
  std::optional<TiffResolution> tiff;
};

// Each source saved after a turn right in the picture viewer, changed in place into each other
// format, and exported into each format: the file written states the source's resolution in its
// own fields with the same unit (x and y swapped after the turn), a ratio without a unit as that
// ratio, and none where the source stated none (a JPEG's header then says 1:1 without a unit, or,
// where the source had no JFIF header, has none either). A JPEG without a JFIF header states the
// resolution of its EXIF.
TEST_F(FieldsAcrossFormatsTest, TheResolutionIsKeptWithItsUnitInEachFormatsOwnFields) {
  const Stated dpi300{Jfif{1, 300, 300}, Phys{11811, 11811, 1}, TiffResolution{300, 300, RESUNIT_INCH}};
  const Stated dpi300x150{Jfif{1, 300, 150}, Phys{11811, 5906, 1}, TiffResolution{300, 150, RESUNIT_INCH}};
  const Stated perCm118{Jfif{2, 118, 118}, Phys{11800, 11800, 1}, TiffResolution{118, 118, RESUNIT_CENTIMETER}};
  const Stated ratio{Jfif{0, 1, 1}, Phys{1, 1, 0}, TiffResolution{1, 1, RESUNIT_NONE}};
  const Stated none{Jfif{0, 1, 1}, std::nullopt, std::nullopt};
  const auto png = [](std::optional<Phys> phys) {
    return [phys](const fs::path& file) {
      MakePng(file, PNG_COLOR_TYPE_RGB, 8, [phys](png_structp p, png_infop info) {
        if (phys) png_set_pHYs(p, info, phys->x, phys->y, phys->unit);
      });
    };
  };
  const auto tiff = [](std::optional<TiffResolution> resolution) {
    return [resolution](const fs::path& file) {
      PictureFixtures::Write(file, PictureFixtures::Quadrants(kWidth, kHeight), "tiff");
      TIFF* t = TIFFOpen(file.c_str(), "r+");
      ASSERT_TRUE(t);
      TIFFUnsetField(t, TIFFTAG_XRESOLUTION);
      TIFFUnsetField(t, TIFFTAG_YRESOLUTION);
      TIFFUnsetField(t, TIFFTAG_RESOLUTIONUNIT);
      if (resolution) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, resolution->x);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, resolution->y);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, uint16_t(resolution->unit));
      }
      TIFFRewriteDirectory(t);
      TIFFClose(t);
    };
  };
  struct Source {
    const char* name;
    const char* extension;
    std::function<void(const fs::path&)> make;
    Stated stated;
  };
  const Source sources[] = {
      {"JPEG of 300 dpi whose EXIF says so", "jpg",
       [](const fs::path& file) {
         MakeJpeg(file, Jfif{1, 300, 300});
         PictureFixtures::SetExifTag(file, "Exif.Image.XResolution", "300/1");
         PictureFixtures::SetExifTag(file, "Exif.Image.YResolution", "300/1");
         PictureFixtures::SetExifTag(file, "Exif.Image.ResolutionUnit", "2");
       },
       dpi300},
      {"JPEG of 300 x 150 dpi", "jpg", [](const fs::path& file) { MakeJpeg(file, Jfif{1, 300, 150}); }, dpi300x150},
      {"JPEG of 118 dots per cm", "jpg", [](const fs::path& file) { MakeJpeg(file, Jfif{2, 118, 118}); }, perCm118},
      {"JPEG of 1:1 without a unit", "jpg", [](const fs::path& file) { MakeJpeg(file, Jfif{0, 1, 1}); }, ratio},
      {"JPEG without a JFIF header", "jpg", [](const fs::path& file) { MakeJpeg(file, std::nullopt); },
       Stated{std::nullopt, std::nullopt, std::nullopt}},
      {"JPEG of 1:1 without a unit whose EXIF says 300 dpi", "jpg",
       [](const fs::path& file) {
         MakeJpeg(file, Jfif{0, 1, 1});
         PictureFixtures::SetExifTag(file, "Exif.Image.XResolution", "300/1");
         PictureFixtures::SetExifTag(file, "Exif.Image.YResolution", "300/1");
         PictureFixtures::SetExifTag(file, "Exif.Image.ResolutionUnit", "2");
       },
       dpi300},
      {"JPEG without a JFIF header whose EXIF says 300 x 150 dpi", "jpg",
       [](const fs::path& file) {
         MakeJpeg(file, std::nullopt);
         PictureFixtures::SetExifTag(file, "Exif.Image.XResolution", "300/1");
         PictureFixtures::SetExifTag(file, "Exif.Image.YResolution", "150/1");
         PictureFixtures::SetExifTag(file, "Exif.Image.ResolutionUnit", "2");
       },
       Stated{std::nullopt, dpi300x150.png, dpi300x150.tiff}},
      {"PNG of 300 dpi", "png", png(Phys{11811, 11811, 1}), dpi300},
      {"PNG of 118 dots per cm", "png", png(Phys{11800, 11800, 1}), perCm118},
      {"PNG without pHYs", "png", png(std::nullopt), none},
      // A PNG written over keeps its lack of a pHYs.
      {"PNG without pHYs whose EXIF says 300 dpi", "png",
       [png](const fs::path& file) {
         png(std::nullopt)(file);
         PictureFixtures::SetExifTag(file, "Exif.Image.XResolution", "300/1");
         PictureFixtures::SetExifTag(file, "Exif.Image.YResolution", "300/1");
         PictureFixtures::SetExifTag(file, "Exif.Image.ResolutionUnit", "2");
       },
       Stated{dpi300.jpeg, std::nullopt, dpi300.tiff}},
      {"TIFF of 72 dpi", "tif", tiff(TiffResolution{72, 72, RESUNIT_INCH}),
       Stated{Jfif{1, 72, 72}, Phys{2835, 2835, 1}, TiffResolution{72, 72, RESUNIT_INCH}}},
      {"TIFF of 300 x 150 dpi", "tif", tiff(TiffResolution{300, 150, RESUNIT_INCH}), dpi300x150},
      {"TIFF of 118 per cm", "tif", tiff(TiffResolution{118, 118, RESUNIT_CENTIMETER}), perCm118},
      {"TIFF without resolution", "tif", tiff(std::nullopt), none},
  };
  struct Target {
    const char* type;
    const char* extension;
  };
  const Target targets[] = {{"JPEG", "jpg"}, {"PNGf", "png"}, {"TIFF", "tif"}};
  enum class Way { ViewerTurned, InPlace, Export };
  int round = 0;
  for (const Source& source : sources)
    for (const Target& target : targets)
      for (const Way way : {Way::ViewerTurned, Way::InPlace, Way::Export}) {
        const bool sameFormat = std::string(target.extension) == source.extension;
        if ((way == Way::ViewerTurned) != sameFormat && way != Way::Export) continue;
        SCOPED_TRACE(std::string(source.name) + (way == Way::ViewerTurned ? ", turned and saved in the viewer"
                                                 : way == Way::InPlace    ? ", changed in place to "
                                                                          : ", exported to ") +
                     (way == Way::ViewerTurned ? "" : target.type));
        const fs::path file = MakeFolder(("res" + std::to_string(++round)).c_str()) / (std::string("pic.") + source.extension);
        source.make(file);
        fs::path written = file;
        switch (way) {
          case Way::ViewerTurned: TurnAndSaveInViewer(file, {true}); break;
          case Way::InPlace: written = ConvertInPlace(file, target.type, target.extension); break;
          case Way::Export: written = Export(file, target.type, target.extension); break;
        }
        Stated expected = source.stated;
        const bool turned = way == Way::ViewerTurned;
        if (turned && expected.jpeg) std::swap(expected.jpeg->x, expected.jpeg->y);
        if (turned && expected.png) std::swap(expected.png->x, expected.png->y);
        if (turned && expected.tiff) std::swap(expected.tiff->x, expected.tiff->y);
        const std::string extension = target.extension;
        if (extension == "jpg") {
          const ExportTest::JpegProbe read = ReadJpeg(written);
          ASSERT_TRUE(read.whole);
          EXPECT_EQ(read.density.has_value(), expected.jpeg.has_value());
          if (read.density && expected.jpeg) {
            EXPECT_EQ(*read.density, *expected.jpeg);
          }
        } else if (extension == "png") {
          EXPECT_EQ(PngComplaint(written), "");
          const std::optional<Phys> phys = PhysOf(written);
          EXPECT_EQ(phys.has_value(), expected.png.has_value());
          if (phys && expected.png) {
            EXPECT_EQ(*phys, *expected.png);
          }
        } else {
          const TiffRead read = ReadTiff(written);
          ASSERT_TRUE(read.whole);
          EXPECT_EQ(read.complaints.join(" / ").toStdString(), "");
          EXPECT_EQ(read.resolution.has_value(), expected.tiff.has_value());
          if (read.resolution && expected.tiff) {
            EXPECT_EQ(*read.resolution, *expected.tiff);
          }
        }
      }
  EXPECT_TRUE(dialogs_->alerts.empty()) << dialogs_->AlertMessages().join(" / ").toStdString();
}

// ---- Texts.

// The Dublin Core texts of a file's XMP as exiftool reads them: title, creator, description,
// rights, each that is there on a line.
QStringList XmpDcTexts(const fs::path& file) {
  QProcess tool;
  tool.start(QStringLiteral("exiftool"), {QStringLiteral("-s3"), QStringLiteral("-XMP-dc:Title"), QStringLiteral("-XMP-dc:Creator"),
                                         QStringLiteral("-XMP-dc:Description"), QStringLiteral("-XMP-dc:Rights"),
                                         QFile::decodeName(file.c_str())});
  if (!tool.waitForFinished(-1)) return {QStringLiteral("exiftool did not run: ") + tool.errorString()};
  return QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A PNG with the texts a PNG writer sets, Latin-1 and international, plain and compressed, changed in
// place and exported to TIFF and to JPEG, alone and beside EXIF: the TIFF holds them in
// its own text fields (the title as the document's name, the comment, then every other text after
// the description, the time of creation as its date and time), the JPEG's comment holds them all,
// the comment first, and its XMP the title, author, description and rights.
TEST_F(FieldsAcrossFormatsTest, APngsTextsReachTheTextFieldsOfTheFormatItBecomes) {
  const auto texts = [](png_structp png, png_infop info) {
    static char title[] = "Title", titleText[] = "Harbour at dawn";
    static char author[] = "Author", authorText[] = "\xe5\xb1\xb1\xe7\x94\xb0 Hanako";
    static char description[] = "Description", descriptionText[] = "Boats leaving the harbour before sunrise, seen from the pier";
    static char comment[] = "Comment", commentText[] = "First light";
    static char software[] = "Software", softwareText[] = "Orvel Paint 2";
    static char copyright[] = "Copyright", copyrightText[] = "CC BY 4.0";
    static char created[] = "Creation Time", createdText[] = "Wed, 01 May 2024 10:00:00 +0900";
    static char source[] = "Source", sourceText[] = "Orvel Camera X1";
    static char language[] = "ja";
    png_text chunks[] = {
        {PNG_TEXT_COMPRESSION_NONE, title, titleText, sizeof titleText - 1, 0, nullptr, nullptr},
        {PNG_ITXT_COMPRESSION_zTXt, author, authorText, 0, sizeof authorText - 1, language, nullptr},
        {PNG_TEXT_COMPRESSION_zTXt, description, descriptionText, sizeof descriptionText - 1, 0, nullptr, nullptr},
        {PNG_ITXT_COMPRESSION_NONE, comment, commentText, 0, sizeof commentText - 1, language, nullptr},
        {PNG_TEXT_COMPRESSION_NONE, software, softwareText, sizeof softwareText - 1, 0, nullptr, nullptr},
        {PNG_TEXT_COMPRESSION_NONE, copyright, copyrightText, sizeof copyrightText - 1, 0, nullptr, nullptr},
        {PNG_TEXT_COMPRESSION_NONE, created, createdText, sizeof createdText - 1, 0, nullptr, nullptr},
        {PNG_ITXT_COMPRESSION_zTXt, source, sourceText, 0, sizeof sourceText - 1, language, nullptr},
    };
    png_set_text(png, info, chunks, int(std::size(chunks)));
  };
  const std::map<uint32_t, QByteArray> inTiff = {
      {TIFFTAG_DOCUMENTNAME, "Harbour at dawn"},
      {TIFFTAG_ARTIST, "\xe5\xb1\xb1\xe7\x94\xb0 Hanako"},
      {TIFFTAG_IMAGEDESCRIPTION,
       "Boats leaving the harbour before sunrise, seen from the pier\n\nFirst light\n\nSource: Orvel Camera X1"},
      {TIFFTAG_SOFTWARE, "Orvel Paint 2"},
      {TIFFTAG_COPYRIGHT, "CC BY 4.0"},
      {TIFFTAG_DATETIME, "2024:05:01 10:00:00"},
  };
  const QByteArray inJpeg = "First light\nTitle: Harbour at dawn\nAuthor: \xe5\xb1\xb1\xe7\x94\xb0 Hanako\n"
                            "Description: Boats leaving the harbour before sunrise, seen from the pier\n"
                            "Copyright: CC BY 4.0\nCreation Time: Wed, 01 May 2024 10:00:00 +0900\n"
                            "Software: Orvel Paint 2\nSource: Orvel Camera X1";
  int round = 0;
  for (const bool exif : {false, true})
    for (const bool inPlace : {true, false})
      for (const char* type : {"TIFF", "JPEG"}) {
        SCOPED_TRACE(std::string(exif ? "beside EXIF, " : "alone, ") + (inPlace ? "changed in place to " : "exported to ") + type);
        const fs::path file = MakeFolder(("texts" + std::to_string(++round)).c_str()) / "pic.png";
        MakePng(file, PNG_COLOR_TYPE_RGB, 8, texts);
        if (exif) PictureFixtures::SetExifTag(file, "Exif.Image.Make", "Orvel Camera Works");
        const fs::path written = WrittenAs(file, type, inPlace);
        if (std::string(type) == "TIFF") {
          const TiffRead read = ReadTiff(written);
          ASSERT_TRUE(read.whole);
          EXPECT_EQ(read.complaints.join(" / ").toStdString(), "");
          EXPECT_EQ(read.texts, inTiff);
        } else {
          const ExportTest::JpegProbe read = ReadJpeg(written);
          ASSERT_TRUE(read.whole);
          EXPECT_EQ(read.comment, inJpeg);
          EXPECT_EQ(XmpDcTexts(written), QStringList({QStringLiteral("Harbour at dawn"), QString::fromUtf8("\xe5\xb1\xb1\xe7\x94\xb0 Hanako"),
                                                      QStringLiteral("Boats leaving the harbour before sunrise, seen from the pier"),
                                                      QStringLiteral("CC BY 4.0")}));
        }
      }
  EXPECT_TRUE(dialogs_->alerts.empty()) << dialogs_->AlertMessages().join(" / ").toStdString();
}

// A PNG with describing texts (one of a key the mapping names nothing for, a Description in tEXt,
// a Description in Japanese in iTXt, a title written twice), alone and beside an EXIF that states
// a description of its own, changed in place and exported to TIFF and to JPEG: the TIFF's
// description (as libtiff reads it) holds every text the JPEG's comment holds that has no TIFF
// field of its own, after the EXIF's own description where it has one, which the JPEG's EXIF keeps.
TEST_F(FieldsAcrossFormatsTest, EachPngTextReachesATiffsDescriptionAsItReachesAJpegsComment) {
  struct Text {
    std::string key, text;  // text in UTF-8
    bool international;
  };
  struct Case {
    const char* name;
    std::vector<Text> texts;
    QByteArray inTiff, inJpeg;
  };
  const QByteArray japanese = "\xe6\xb8\xaf\xe3\x81\xae\xe5\xa4\x9c\xe6\x98\x8e\xe3\x81\x91";
  const Case cases[] = {
      {"a key named nothing", {{"Foo", "bar baz", false}}, "Foo: bar baz", "Foo: bar baz"},
      {"a tEXt Description", {{"Description", "Boats at dawn", false}}, "Boats at dawn", "Description: Boats at dawn"},
      {"an iTXt Description in Japanese", {{"Description", japanese.toStdString(), true}}, japanese, "Description: " + japanese},
      {"a title written twice",
       {{"Title", "Harbour", false}, {"Title", "Pier", false}},
       "Title: Pier",
       "Title: Harbour\nTitle: Pier"},
  };
  int round = 0;
  for (const Case& c : cases)
    for (const bool exif : {false, true})
      for (const bool inPlace : {true, false})
        for (const char* type : {"TIFF", "JPEG"}) {
          SCOPED_TRACE(std::string(c.name) + (exif ? ", beside an EXIF description, " : ", ") +
                       (inPlace ? "changed in place to " : "exported to ") + type);
          const fs::path file = MakeFolder(("text" + std::to_string(++round)).c_str()) / "pic.png";
          MakePng(file, PNG_COLOR_TYPE_RGB, 8, [&c](png_structp png, png_infop info) {
            std::vector<Text> texts = c.texts;  // libpng takes non-const text
            static char language[] = "ja";
            std::vector<png_text> chunks;
            for (Text& t : texts)
              chunks.push_back({t.international ? PNG_ITXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_NONE, t.key.data(),
                                t.text.data(), t.international ? 0 : t.text.size(), t.international ? t.text.size() : 0,
                                t.international ? language : nullptr, nullptr});
            png_set_text(png, info, chunks.data(), int(chunks.size()));
          });
          if (exif) PictureFixtures::SetExifTag(file, "Exif.Image.ImageDescription", "Camera note");
          const fs::path written = WrittenAs(file, type, inPlace);
          if (std::string(type) == "TIFF") {
            const TiffRead read = ReadTiff(written);
            ASSERT_TRUE(read.whole);
            EXPECT_EQ(read.complaints.join(" / ").toStdString(), "");
            const auto description = read.texts.find(TIFFTAG_IMAGEDESCRIPTION);
            ASSERT_NE(description, read.texts.end());
            EXPECT_EQ(description->second, exif ? "Camera note\n\n" + c.inTiff : c.inTiff);
          } else {
            const ExportTest::JpegProbe read = ReadJpeg(written);
            ASSERT_TRUE(read.whole);
            EXPECT_EQ(read.comment, c.inJpeg);
            if (exif) {
              EXPECT_EQ(ExifToolTags(written, {QStringLiteral("-IFD0:ImageDescription")})[QStringLiteral("IFD0:ImageDescription")],
                        QStringLiteral("Camera note"));
            }
          }
        }
  EXPECT_TRUE(dialogs_->alerts.empty()) << dialogs_->AlertMessages().join(" / ").toStdString();
}

// ---- A TIFF's fields.

// A TIFF page of a scanned document, with and without EXIF, saved over after a turn right and
// back (in the viewer and as a batch edit) and after one turn right: its white point, primaries,
// fill order, page number, subfile type and sample format stay as they were, with its pixels as
// they were or turned.
TEST_F(FieldsAcrossFormatsTest, TheFieldsOfATiffAnEditDoesNotTouchAreKept) {
  const std::vector<float> whitePoint = {0.3127f, 0.329f}, primaries = {0.64f, 0.33f, 0.3f, 0.6f, 0.15f, 0.06f};
  int round = 0;
  for (const bool exif : {false, true})
    for (const Turn turn : {Turn::ViewerTurnedBack, Turn::ViewerTurned, Turn::BatchTurnedBack}) {
      SCOPED_TRACE(std::string(exif ? "with EXIF, " : "") + NameOf(turn));
      const fs::path file = MakeFolder(("fields" + std::to_string(++round)).c_str()) / "page.tif";
      PictureFixtures::Write(file, PictureFixtures::Quadrants(kWidth, kHeight), "tiff");
      TIFF* t = TIFFOpen(file.c_str(), "r+");
      ASSERT_TRUE(t);
      TIFFSetField(t, TIFFTAG_WHITEPOINT, whitePoint.data());
      TIFFSetField(t, TIFFTAG_PRIMARYCHROMATICITIES, primaries.data());
      TIFFSetField(t, TIFFTAG_PAGENUMBER, uint16_t(2), uint16_t(5));
      TIFFSetField(t, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE));
      TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_UINT));
      TIFFRewriteDirectory(t);
      TIFFClose(t);
      if (exif) PictureFixtures::SetExifTag(file, "Exif.Image.Make", "Orvel Scanner");
      const TiffRead before = ReadTiff(file);
      ASSERT_TRUE(before.whole);
      ASSERT_EQ(before.whitePoint, whitePoint) << "the fixture itself";
      ASSERT_EQ(before.pageNumber, std::pair(uint16_t(2), uint16_t(5))) << "the fixture itself";
      SaveOver(file, turn);
      const TiffRead after = ReadTiff(file);
      ASSERT_TRUE(after.whole);
      EXPECT_EQ(after.complaints.join(" / ").toStdString(), "");
      EXPECT_EQ(after.whitePoint, before.whitePoint);
      EXPECT_EQ(after.primaries, before.primaries);
      EXPECT_EQ(after.pageNumber, before.pageNumber);
      EXPECT_EQ(after.subfileType, std::optional<uint32_t>(FILETYPE_PAGE));
      EXPECT_EQ(after.sampleFormat, SAMPLEFORMAT_UINT);
      EXPECT_EQ(after.fillOrder, before.fillOrder);
      EXPECT_EQ(after.pixels, turn == Turn::ViewerTurned ? TurnedRight(before.pixels, before.width, before.height) : before.pixels);
    }
}

// A 1-bit page as a fax or a scanner stores it.
struct Bilevel {
  const char* name;
  uint16_t photometric;
  uint16_t compression;
  uint16_t fillOrder;
  std::optional<uint32_t> faxOptions;
};

constexpr uint32_t kPageWidth = 160, kPageHeight = 96;

// Black where the pattern has ink: blocks of lines, like print.
bool Ink(uint32_t x, uint32_t y) { return (y / 4) % 3 == 0 && (x / 6 + y / 12) % 4 != 0; }

void MakeBilevel(const fs::path& file, const Bilevel& page) {
  TIFF* t = TIFFOpen(file.c_str(), "w");
  ASSERT_TRUE(t);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kPageWidth);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, kPageHeight);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, page.photometric);
  TIFFSetField(t, TIFFTAG_COMPRESSION, page.compression);
  TIFFSetField(t, TIFFTAG_FILLORDER, page.fillOrder);
  if (page.faxOptions && page.compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, *page.faxOptions);
  if (page.faxOptions && page.compression == COMPRESSION_CCITTFAX4) TIFFSetField(t, TIFFTAG_GROUP4OPTIONS, *page.faxOptions);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kPageHeight);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 200.0f);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 100.0f);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
  std::vector<uint8_t> row(kPageWidth / 8);
  for (uint32_t y = 0; y < kPageHeight; ++y) {
    std::fill(row.begin(), row.end(), uint8_t(0));
    for (uint32_t x = 0; x < kPageWidth; ++x)
      if (Ink(x, y) == (page.photometric == PHOTOMETRIC_MINISWHITE)) row[x / 8] |= uint8_t(0x80u >> (x % 8));
    ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
  }
  TIFFClose(t);
}

// Each bilevel page saved over after a turn right and back (in the viewer and as a batch edit)
// and after one turn right: still 1 bit a sample, white at the zero it had, its compression, fax
// options and fill order as they were, no more than 1.3 times its size, its pixels as they were
// or turned (the size only where the page is as it was: a turned page codes otherwise). Made
// smaller, which brings grey to its edges, it is written in 8-bit grey, white at the zero it had.
TEST_F(FieldsAcrossFormatsTest, ABilevelTiffStaysBilevelWithItsCodingWhileItsPixelsAreBlackAndWhite) {
  const Bilevel pages[] = {
      {"fax, CCITT group 4, white at zero, filled from the low bit", PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4,
       FILLORDER_LSB2MSB, uint32_t(0)},
      {"fax, CCITT group 3 in two dimensions, white at zero", PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3,
       FILLORDER_MSB2LSB, uint32_t(GROUP3OPT_2DENCODING)},
      {"scan, uncompressed, black at zero", PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, FILLORDER_MSB2LSB, std::nullopt},
  };
  int round = 0;
  for (const Bilevel& page : pages)
    for (const std::optional<Turn> turn : {std::optional(Turn::ViewerTurnedBack), std::optional(Turn::ViewerTurned),
                                           std::optional(Turn::BatchTurnedBack), std::optional<Turn>()}) {
      SCOPED_TRACE(std::string(page.name) + ", " + (turn ? NameOf(*turn) : "batch, made smaller"));
      const fs::path file = MakeFolder(("bilevel" + std::to_string(++round)).c_str()) / "page.tif";
      MakeBilevel(file, page);
      const TiffRead before = ReadTiff(file);
      ASSERT_TRUE(before.whole);
      ASSERT_EQ(before.bits, 1) << "the fixture itself";
      const auto sizeBefore = fs::file_size(file);
      if (turn) {
        SaveOver(file, *turn);
      } else {
        const auto viewer = ViewerOn(file.parent_path());
        Select(viewer, {"page.tif"});
        dialogs_->alertAnswers = {AlertButton::Alternate};  // overwrite
        EXPECT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_PostPicEditTask(
            viewer, MakeTask<TPicEditResizer>(QImage(), PictureResizer(37, 37)), false));
        RunPosted();
      }
      const TiffRead after = ReadTiff(file);
      ASSERT_TRUE(after.whole);
      EXPECT_EQ(after.complaints.join(" / ").toStdString(), "");
      EXPECT_EQ(after.photometric, page.photometric);
      if (!turn) {
        EXPECT_EQ(after.bits, 8);
        // A fax coding takes black and white only.
        EXPECT_EQ(after.compression, page.compression == COMPRESSION_NONE ? COMPRESSION_NONE : COMPRESSION_LZW);
        EXPECT_TRUE(std::any_of(after.pixels.begin(), after.pixels.end(), [](uint32_t p) { return (p & 0xFF) % 255 != 0; }))
            << "grey at the edges";
        continue;
      }
      EXPECT_EQ(after.bits, 1);
      EXPECT_EQ(after.compression, page.compression);
      EXPECT_EQ(after.faxOptions, page.faxOptions);
      EXPECT_EQ(after.fillOrder, page.fillOrder);
      if (turn != Turn::ViewerTurned) {
        EXPECT_LE(fs::file_size(file), sizeBefore * 13 / 10);
      }
      EXPECT_EQ(after.pixels, turn == Turn::ViewerTurned ? TurnedRight(before.pixels, before.width, before.height) : before.pixels);
    }
}

// ---- A PNG's chunks.

// PNGs with significant bits (a palette's, colour's, 16-bit grey's) and ancillary chunks marked
// safe to copy (an ImageMagick canvas, a virtual page, a private one after the pixel data) and
// one marked unsafe, saved over after a turn right and back in the viewer and as a batch edit:
// the significant bits and the safe chunks stay byte for byte where they stood; the unsafe one,
// which a writer that changed the pixels may not copy, is gone; libpng reads the file without
// a word.
TEST_F(FieldsAcrossFormatsTest, APngKeepsItsSignificantBitsAndTheChunksSafeToCopy) {
  const auto chunks = [](png_structp png, png_infop info, int colourType) {
    png_color_8 significant{};
    significant.red = 5, significant.green = 6, significant.blue = 5, significant.gray = 12;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
      png_color colours[6];
      for (int i = 0; i < 6; ++i) colours[i] = {png_byte(i * 40), png_byte(200 - i * 30), png_byte((i * 77) % 256)};
      png_set_PLTE(png, info, colours, 6);
    }
    png_set_sBIT(png, info, &significant);
    PutChunk(png, info, "caNv", QByteArray("\0\0\0\x50\0\0\0\x30\0\0\0\x08\0\0\0\x04", 16), PNG_HAVE_PLTE);
    PutChunk(png, info, "vpAg", QByteArray("\0\0\0\x50\0\0\0\x30\0", 9), PNG_HAVE_PLTE);
    PutChunk(png, info, "prVt", QByteArray("kept after the data"), PNG_AFTER_IDAT);
    PutChunk(png, info, "prVT", QByteArray("tied to the pixels"), PNG_HAVE_PLTE);
  };
  struct Made {
    const char* name;
    int colourType;
    int depth;
  };
  const Made made[] = {{"palette", PNG_COLOR_TYPE_PALETTE, 4}, {"colour", PNG_COLOR_TYPE_RGB, 8}, {"16-bit grey", PNG_COLOR_TYPE_GRAY, 16}};
  int round = 0;
  for (const Made& m : made)
    for (const bool batch : {false, true}) {
      SCOPED_TRACE(std::string(m.name) + (batch ? ", batch" : ", viewer"));
      const fs::path file = MakeFolder(("chunks" + std::to_string(++round)).c_str()) / "pic.png";
      MakePng(file, m.colourType, m.depth, [&](png_structp png, png_infop info) { chunks(png, info, m.colourType); }, 6);
      const std::vector<PngChunk> before = PngChunks(file);
      ASSERT_EQ(Of(before, "prVT").size(), 1u) << "the fixture itself";
      SaveOver(file, batch ? Turn::BatchTurnedBack : Turn::ViewerTurnedBack);
      EXPECT_EQ(PngComplaint(file), "");
      const std::vector<PngChunk> after = PngChunks(file);
      for (const char* type : {"sBIT", "caNv", "vpAg", "prVt"}) EXPECT_EQ(Of(after, type), Of(before, type)) << type;
      EXPECT_TRUE(Of(after, "prVT").empty());
    }
}

// ---- What a TIFF's EXIF carries into another format.

// A colour TIFF as a scanner stores a page: LZW with the horizontal predictor, page 1 of 3.
void MakeLzwTiff(const fs::path& file) {
  TIFF* t = TIFFOpen(file.c_str(), "w");
  ASSERT_TRUE(t);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
  TIFFSetField(t, TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_HORIZONTAL));
  TIFFSetField(t, TIFFTAG_PAGENUMBER, uint16_t(0), uint16_t(3));
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(kHeight));
  std::vector<uint8_t> row(kWidth * 3);
  for (uint32_t y = 0; y < uint32_t(kHeight); ++y) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 5 + y * 3);
    ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
  }
  TIFFClose(t);
}

// A fax page and a scanned colour page with a camera maker's name in their EXIF, changed in place
// and exported to JPEG and to PNG: the EXIF read back from the file written has the maker's name
// and none of the fields that say how the TIFF stored its pixels.
TEST_F(FieldsAcrossFormatsTest, ATiffsStorageFieldsStayOutOfTheExifOfAnotherFormat) {
  const QStringList storage = {
      "SubfileType", "OldSubfileType", "ImageWidth", "ImageHeight", "BitsPerSample", "Compression",
      "PhotometricInterpretation", "FillOrder", "StripOffsets", "SamplesPerPixel", "RowsPerStrip",
      "StripByteCounts", "PlanarConfiguration", "T4Options", "T6Options", "PageNumber", "Predictor",
      "TileWidth", "TileLength", "TileOffsets", "TileByteCounts", "ExtraSamples", "SampleFormat"};
  struct Source {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Source sources[] = {
      {"CCITT group 4 fax page",
       [](const fs::path& file) {
         MakeBilevel(file, {"fax", PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, FILLORDER_LSB2MSB, uint32_t(0)});
       }},
      {"LZW colour page with a predictor", MakeLzwTiff},
  };
  int round = 0;
  for (const Source& source : sources)
    for (const auto& [type, extension] : {std::pair("JPEG", "jpg"), std::pair("PNGf", "png")})
      for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(std::string(source.name) + (inPlace ? ", changed in place to " : ", exported to ") + type);
        const fs::path file = MakeFolder(("storage" + std::to_string(++round)).c_str()) / "page.tif";
        source.make(file);
        PictureFixtures::SetExifTag(file, "Exif.Image.Make", "Orvel Scanner");
        ASSERT_EQ(ExifToolTags(file).count("IFD0:Compression"), 1u) << "the fixture itself";
        const fs::path written = inPlace ? ConvertInPlace(file, type, extension) : Export(file, type, extension);
        const std::map<QString, QString> read = ExifToolTags(written);
        EXPECT_EQ(read.count("IFD0:Make") ? read.at("IFD0:Make") : QString(), "Orvel Scanner");
        QStringList found;
        for (const auto& [tag, value] : read)
          if (tag.startsWith("IFD0:") && storage.contains(tag.mid(5))) found << tag;
        EXPECT_EQ(found.join(", ").toStdString(), "");
      }
  EXPECT_TRUE(dialogs_->alerts.empty()) << dialogs_->AlertMessages().join(" / ").toStdString();
}

// ---- Texts into a PNG's chunks and a TIFF's fields.

// A JPEG's comment, changed in place and exported to PNG and to TIFF: the PNG's tEXt "Comment",
// the TIFF's description. A TIFF's description, artist and copyright exported to PNG: its tEXt
// "Description", "Author", "Copyright" texts; its white point and primaries (without a profile)
// the PNG's cHRM, and in a JPEG its EXIF's.
TEST_F(FieldsAcrossFormatsTest, AJpegsCommentAndATiffsTextsReachTheTextsOfAPngAndATiff) {
  const QByteArray comment = "Harbour at dawn, first boats out";
  int round = 0;
  for (const bool inPlace : {true, false})
    for (const auto& [type, extension] : {std::pair("PNGf", "png"), std::pair("TIFF", "tif")}) {
      SCOPED_TRACE(std::string("a JPEG's comment, ") + (inPlace ? "changed in place to " : "exported to ") + type);
      const fs::path file = MakeFolder(("comment" + std::to_string(++round)).c_str()) / "pic.jpg";
      MakeJpeg(file, Jfif{1, 72, 72}, comment);
      ASSERT_EQ(ReadJpeg(file).comment, comment) << "the fixture itself";
      const fs::path written = inPlace ? ConvertInPlace(file, type, extension) : Export(file, type, extension);
      if (std::string(extension) == "png") {
        EXPECT_EQ(PngComplaint(written), "");
        const auto texts = ExifToolTags(written, {"-PNG:all"});
        EXPECT_EQ(texts.count("PNG:Comment") ? texts.at("PNG:Comment") : QString(), comment);
      } else {
        const TiffRead read = ReadTiff(written);
        ASSERT_TRUE(read.whole);
        EXPECT_EQ(read.texts.count(TIFFTAG_IMAGEDESCRIPTION) ? read.texts.at(TIFFTAG_IMAGEDESCRIPTION) : QByteArray(), comment);
      }
    }
  // Adobe RGB's white point and primaries, and as exiftool prints a PNG's cHRM.
  const std::vector<float> whitePoint = {0.3127f, 0.329f}, primaries = {0.64f, 0.33f, 0.21f, 0.71f, 0.15f, 0.06f};
  const std::map<QString, QString> chromaticities = {
      {"WhitePointX", "0.3127"}, {"WhitePointY", "0.329"}, {"RedX", "0.64"},  {"RedY", "0.33"},
      {"GreenX", "0.21"},        {"GreenY", "0.71"},       {"BlueX", "0.15"}, {"BlueY", "0.06"}};
  for (const bool inPlace : {true, false})
    for (const auto& [type, extension] : {std::pair("PNGf", "png"), std::pair("JPEG", "jpg")}) {
      SCOPED_TRACE(std::string("a TIFF's texts and colours, ") + (inPlace ? "changed in place to " : "exported to ") + type);
      const fs::path file = MakeFolder(("tifftexts" + std::to_string(++round)).c_str()) / "pic.tif";
      PictureFixtures::Write(file, PictureFixtures::Quadrants(kWidth, kHeight), "tiff");
      TIFF* t = TIFFOpen(file.c_str(), "r+");
      ASSERT_TRUE(t);
      TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, "Boats leaving the harbour");
      TIFFSetField(t, TIFFTAG_ARTIST, "Hanako Yamada");
      TIFFSetField(t, TIFFTAG_COPYRIGHT, "CC BY 4.0");
      TIFFSetField(t, TIFFTAG_WHITEPOINT, whitePoint.data());
      TIFFSetField(t, TIFFTAG_PRIMARYCHROMATICITIES, primaries.data());
      TIFFRewriteDirectory(t);
      TIFFClose(t);
      ASSERT_EQ(ReadTiff(file).primaries, primaries) << "the fixture itself";
      const fs::path written = inPlace ? ConvertInPlace(file, type, extension) : Export(file, type, extension);
      if (std::string(extension) == "jpg") {
        // EXIF defines them for every picture: a JPEG keeps them there (as the TIFF's rationals).
        const auto exif = ExifToolTags(written, {"-IFD0:WhitePoint", "-IFD0:PrimaryChromaticities"});
        for (const auto& [tag, stated] : {std::pair("IFD0:WhitePoint", whitePoint), std::pair("IFD0:PrimaryChromaticities", primaries)}) {
          const QStringList read = exif.count(tag) ? exif.at(tag).split(QLatin1Char(' ')) : QStringList();
          ASSERT_EQ(size_t(read.size()), stated.size()) << tag;
          for (size_t i = 0; i < stated.size(); ++i) EXPECT_NEAR(read[qsizetype(i)].toDouble(), stated[i], 1e-6) << tag;
        }
        continue;
      }
      EXPECT_EQ(PngComplaint(written), "");
      // In the PNG's own chunks, whichever kind of text: the EXIF's copies are in another group.
      const auto texts = ExifToolTags(written, {"-PNG:all"});
      const auto text = [&texts](const QString& key) { return texts.count(key) ? texts.at(key) : QString(); };
      EXPECT_EQ(text("PNG:Description"), "Boats leaving the harbour");
      EXPECT_EQ(text("PNG:Author"), "Hanako Yamada");
      EXPECT_EQ(text("PNG:Copyright"), "CC BY 4.0");
      for (const auto& [name, value] : chromaticities) EXPECT_EQ(text("PNG:" + name), value) << name.toStdString();
      // The chromaticities alone say what the colours mean: no profile was made up from them.
      EXPECT_EQ(Of(PngChunks(written), "iCCP").size(), 0u);
    }
  EXPECT_TRUE(dialogs_->alerts.empty()) << dialogs_->AlertMessages().join(" / ").toStdString();
}

// ---- A picture's facts after a turn.

// An XMP packet stating a picture's size and resolution, with a description that quotes an
// orientation in its text.
QByteArray XmpStating(int width, int height) {
  return QStringLiteral(
             "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
             "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
             " <rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"\n"
             "   xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
             "   tiff:ImageWidth=\"%1\" tiff:ImageLength=\"%2\" tiff:XResolution=\"300/1\" tiff:YResolution=\"150/1\">\n"
             "  <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">scanned with tiff:Orientation=\"3\" set</rdf:li>"
             "</rdf:Alt></dc:description>\n"
             " </rdf:Description>\n</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>")
      .arg(width)
      .arg(height)
      .toUtf8();
}

// JPEGs, a PNG and a TIFF stating 300 x 150 dpi in their EXIF (alone, beside a JFIF header, in a
// PNG's eXIf beside its pHYs), a TIFF in its own fields, and their size and resolution in XMP, as
// wide pictures and as square ones, turned right in the viewer or as a batch edit and saved (the
// viewer's also as another file):
// every resolution the file states is 150 x 300, the XMP's size the turned picture's, the text
// that quotes an orientation as it was. Turned right and back in the viewer, nothing changes
// places. A square picture's size cannot tell a turn: the edit's count does.
TEST_F(FieldsAcrossFormatsTest, AfterATurnEveryPlaceThatStatesASizeOrResolutionAgrees) {
  struct Source {
    const char* name;
    const char* extension;
    std::function<void(const fs::path&, QSize)> make;
  };
  const auto exifResolution = [](const fs::path& file) {
    PictureFixtures::SetExifTag(file, "Exif.Image.XResolution", "300/1");
    PictureFixtures::SetExifTag(file, "Exif.Image.YResolution", "150/1");
    PictureFixtures::SetExifTag(file, "Exif.Image.ResolutionUnit", "2");
  };
  const Source sources[] = {
      {"JPEG, EXIF alone", "jpg",
       [&](const fs::path& file, QSize size) {
         MakeJpeg(file, std::nullopt, {}, XmpStating(size.width(), size.height()), size);
         exifResolution(file);
       }},
      {"JPEG, JFIF and EXIF", "jpg",
       [&](const fs::path& file, QSize size) {
         MakeJpeg(file, Jfif{1, 300, 150}, {}, XmpStating(size.width(), size.height()), size);
         exifResolution(file);
       }},
      {"PNG, pHYs and eXIf", "png",
       [](const fs::path& file, QSize size) {
         static QByteArray exif, xmp;
         exif = PictureFixtures::ExifStating(1, 300, 150);
         xmp = XmpStating(size.width(), size.height());
         MakePng(
             file, PNG_COLOR_TYPE_RGB, 8,
             [](png_structp png, png_infop info) {
               png_set_pHYs(png, info, 11811, 5906, PNG_RESOLUTION_METER);
               png_set_eXIf_1(png, info, png_uint_32(exif.size()), reinterpret_cast<png_bytep>(exif.data()));
               static char key[] = "XML:com.adobe.xmp", empty[] = "";
               png_text text{PNG_ITXT_COMPRESSION_NONE, key, xmp.data(), 0, size_t(xmp.size()), empty, empty};
               png_set_text(png, info, &text, 1);
             },
             0, size);
       }},
      {"TIFF, its own fields", "tif",
       [](const fs::path& file, QSize size) {
         PictureFixtures::Write(file, PictureFixtures::Quadrants(size.width(), size.height()), "tiff");
         TIFF* t = TIFFOpen(file.c_str(), "r+");
         ASSERT_TRUE(t);
         TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
         TIFFSetField(t, TIFFTAG_YRESOLUTION, 150.0f);
         TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
         TIFFRewriteDirectory(t);
         TIFFClose(t);
       }},
  };
  const QStringList tags = {"-IFD0:XResolution", "-IFD0:YResolution", "-XMP-tiff:all", "-XMP-dc:Description"};
  int round = 0;
  for (const QSize size : {QSize(kWidth, kHeight), QSize(kHeight, kHeight)})
    for (const Source& source : sources)
      for (const Turn turn : {Turn::ViewerTurned, Turn::BatchTurned, Turn::ViewerTurnedSavedAs, Turn::ViewerTurnedBack}) {
        SCOPED_TRACE(std::string(source.name) + (size.width() == size.height() ? ", square, " : ", wide, ") + NameOf(turn));
        const fs::path file =
            MakeFolder(("turned" + std::to_string(++round)).c_str()) / (std::string("pic.") + source.extension);
        source.make(file, size);
        const bool xmp = std::string(source.extension) != "tif";
        const std::map<QString, QString> before = ExifToolTags(file, tags);
        ASSERT_EQ(before.count("IFD0:XResolution") ? before.at("IFD0:XResolution") : QString(), "300") << "the fixture itself";
        if (xmp) {
          ASSERT_EQ(before.count("XMP-tiff:ImageWidth") ? before.at("XMP-tiff:ImageWidth") : QString(),
                    QString::number(size.width()))
              << "the fixture itself";
        }
        fs::path written = file;
        if (turn == Turn::ViewerTurnedSavedAs)
          written = TurnAndSaveAsInViewer(file);
        else
          SaveOver(file, turn);
        // The batch's one question, whether to overwrite, answered.
        if (turn == Turn::BatchTurned) dialogs_->alerts.clear();
        const bool swapped = turn != Turn::ViewerTurnedBack;
        const QSize now = swapped ? size.transposed() : size;
        const QString x = swapped ? "150" : "300", y = swapped ? "300" : "150";
        std::map<QString, QString> expected = {{"IFD0:XResolution", x}, {"IFD0:YResolution", y}};
        if (xmp)
          expected.insert({{"XMP-tiff:ImageWidth", QString::number(now.width())},
                           {"XMP-tiff:ImageHeight", QString::number(now.height())},
                           {"XMP-tiff:XResolution", x},
                           {"XMP-tiff:YResolution", y},
                           {"XMP-dc:Description", "scanned with tiff:Orientation=\"3\" set"}});
        const std::map<QString, QString> after = ExifToolTags(written, tags);
        for (const auto& [tag, value] : expected)
          EXPECT_EQ(after.count(tag) ? after.at(tag) : QString(), value) << tag.toStdString();
        if (std::string(source.extension) == "jpg") {
          const ExportTest::JpegProbe read = ReadJpeg(written);
          if (read.density) {
            EXPECT_EQ(*read.density, (swapped ? Jfif{1, 150, 300} : Jfif{1, 300, 150}));
          }
        } else if (std::string(source.extension) == "png") {
          EXPECT_EQ(PhysOf(written), (swapped ? Phys{5906, 11811, 1} : Phys{11811, 5906, 1}));
        }
      }
  EXPECT_TRUE(dialogs_->alerts.empty()) << dialogs_->AlertMessages().join(" / ").toStdString();
}

// A square JPEG of 300 x 150 dpi whose orientation turns it a quarter, changed in place and
// exported to PNG and TIFF: the picture written is upright, so its resolution is 150 x 300 (its
// size cannot tell; the turn its orientation gave it does).
TEST_F(FieldsAcrossFormatsTest, ASquarePictureTurnedUprightByItsOrientationStatesItsResolutionSwapped) {
  int round = 0;
  for (const bool inPlace : {true, false})
    for (const auto& [type, extension] : {std::pair("PNGf", "png"), std::pair("TIFF", "tif")}) {
      SCOPED_TRACE(std::string(inPlace ? "changed in place to " : "exported to ") + type);
      const fs::path file = MakeFolder(("upright" + std::to_string(++round)).c_str()) / "pic.jpg";
      MakeJpeg(file, Jfif{1, 300, 150}, {}, {}, QSize(kHeight, kHeight));
      PictureFixtures::SetExifTag(file, "Exif.Image.Orientation", "6");
      ASSERT_EQ(ImageMetadata::Orientation(file), 6) << "the fixture itself";
      const fs::path written = inPlace ? ConvertInPlace(file, type, extension) : Export(file, type, extension);
      if (std::string(extension) == "png") {
        EXPECT_EQ(PhysOf(written), (Phys{5906, 11811, 1}));
      } else {
        const std::map<QString, QString> read = ExifToolTags(written, {"-IFD0:XResolution", "-IFD0:YResolution"});
        EXPECT_EQ(read.count("IFD0:XResolution") ? read.at("IFD0:XResolution") : QString(), "150");
        EXPECT_EQ(read.count("IFD0:YResolution") ? read.at("IFD0:YResolution") : QString(), "300");
      }
      EXPECT_LE(ImageMetadata::Orientation(written), 1);
    }
  EXPECT_TRUE(dialogs_->alerts.empty()) << dialogs_->AlertMessages().join(" / ").toStdString();
}

// PNGs whose eXIf directory is damaged (cut short, claiming more entries than it holds, an
// orientation of an unknown type before the SHORT one, no next offset with a value after its
// entries...) stating orientation 6: the viewer shows each turned, and after a turn right and
// back, by the viewer's save or the batch, each is saved upright, not refused, its EXIF stating
// no orientation but 1, so that it is not turned again when read anew, IFD0's Make kept.
TEST_F(FieldsAcrossFormatsTest, ADamagedExifDirectoryIsSavedUprightWithoutAnOrientation) {
  int round = 0;
  for (const PictureFixtures::DamagedExif& form : PictureFixtures::DamagedExifForms()) {
    if (form.orientation != 6) continue;
    for (const bool batch : {false, true}) {
      SCOPED_TRACE(std::string(form.name) + (batch ? ", batch" : ", viewer"));
      const fs::path file = MakeFolder(("damaged" + std::to_string(++round)).c_str()) / "pic.png";
      static QByteArray exif;
      exif = form.tiff;
      MakePng(file, PNG_COLOR_TYPE_RGB, 8, [](png_structp png, png_infop info) {
        png_set_eXIf_1(png, info, png_uint_32(exif.size()), reinterpret_cast<png_bytep>(exif.data()));
      });
      ASSERT_EQ(ImageMetadata::Orientation(file), 6) << "the fixture itself";
      SaveOver(file, batch ? Turn::BatchTurnedBack : Turn::ViewerTurnedBack);
      EXPECT_EQ(PngComplaint(file), "");
      QFile stored(QFile::decodeName(file.c_str()));
      ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
      const QByteArray header = stored.read(24);  // the signature, then the header chunk
      ASSERT_EQ(header.size(), 24);
      EXPECT_EQ(QSize(int(qFromBigEndian<quint32>(header.constData() + 16)), int(qFromBigEndian<quint32>(header.constData() + 20))),
                QSize(kHeight, kWidth))
          << "the pixels upright";
      EXPECT_EQ(ImageMetadata::Orientation(file), 1);
      const std::map<QString, QString> read = ExifToolTags(file, {"-Orientation", "-Make"});
      EXPECT_EQ(read.count("IFD0:Orientation") ? read.at("IFD0:Orientation") : QString(), "1");
      if (form.make) {
        EXPECT_EQ(read.count("IFD0:Make") ? read.at("IFD0:Make") : QString(), "Maker");
      }
    }
  }
}

// The four corners of the picture the program shows of file (its nearest quadrant colours),
// with its size: which way round it is shown.
struct Shown {
  QSize size;
  std::vector<QRgb> corners;
  friend bool operator==(const Shown&, const Shown&) = default;
};

void PrintTo(const Shown& shown, std::ostream* out) {
  *out << shown.size.width() << "x" << shown.size.height();
  for (const QRgb corner : shown.corners) *out << " " << std::hex << corner << std::dec;
}

Shown ShownOf(const QImage& picture) {
  Shown shown{picture.size(), {}};
  if (picture.isNull()) return shown;
  const int r = picture.width() - 1, b = picture.height() - 1;
  for (const QPoint at : {QPoint(0, 0), QPoint(r, 0), QPoint(r, b), QPoint(0, b)})
    shown.corners.push_back(PictureFixtures::NearestQuadrantColour(picture.pixel(at)).rgb());
  return shown;
}

Shown ShownOf(const fs::path& file) { return ShownOf(OSLib::OpenAsPictureWithAlpha(file)); }

// A little-endian TIFF structure whose first directory claims 300 entries, of which only the
// first, orientation 6, lies in the block: read as far as it goes, by the program's walk and by
// the metadata library alike.
QByteArray ExifClaimingMoreThanItHolds() {
  QByteArray tiff("II*\0\x08\0\0\0", 8);
  const auto le16 = [&tiff](quint16 value) { tiff.append(char(value & 0xFF)).append(char(value >> 8)); };
  le16(300);
  le16(0x0112), le16(3), tiff.append(QByteArray("\x01\0\0\0", 4)), le16(6), le16(0);
  return tiff;
}

// A little-endian TIFF structure whose first directory states Make and orientation 6 whole, and
// points at a photo directory claiming 500 entries in 18 bytes: the metadata library reads the
// first directory but not the photo directory, which a save over the file would drop.
QByteArray ExifWithAPhotoDirectoryTheLibraryCannotRead() {
  QByteArray tiff("II*\0\x08\0\0\0", 8);
  const auto le16 = [&tiff](quint16 value) { tiff.append(char(value & 0xFF)).append(char(value >> 8)); };
  const auto le32 = [&le16](quint32 value) { le16(quint16(value & 0xFFFF)), le16(quint16(value >> 16)); };
  // The directory at 8 (3 entries, 42 bytes), "Canon\0" at 50, the photo directory at 56.
  le16(3);
  le16(0x010F), le16(2), le32(6), le32(50);
  le16(0x0112), le16(3), le32(1), le16(6), le16(0);
  le16(0x8769), le16(4), le32(1), le32(56);
  le32(0);
  tiff.append("Canon\0", 6);
  le16(500);
  return tiff.append(QByteArray(18, '\0'));
}

// JPEGs whose EXIF directory states orientation 6, damaged: cut short after its last entry, and
// claiming more entries than it holds (both read as far as they go); a TIFF whose own directory
// states it; and a JPEG whose orientation reads whole beside a photo directory the metadata library
// cannot read. Each is shown turned, and after a turn right and back in the viewer or as a batch
// edit, saved over, the file written is shown the same way; after one turn right, turned right
// once more. Read again, it is not turned anew. Where the save over the file is refused, the
// viewer's Ctrl+S and the batch tell why and leave the file byte for byte, and the Save As that
// follows Ctrl+S writes a copy shown the same way.
TEST_F(FieldsAcrossFormatsTest, AJpegOrTiffIsShownTheSameWayBeforeAndAfterASaveWhicheverWayItsExifReads) {
  struct Source {
    const char* name;
    const char* file;
    std::function<void(const fs::path&)> make;
    int64_t libraryOrientation;
    bool refused = false;  // a save over it
  };
  const auto jpeg = [](const QByteArray& exif) {
    return [exif](const fs::path& file) {
      ASSERT_TRUE(TextFileIO::WriteAtomic(file, PictureFixtures::JpegWithExif(PictureFixtures::Quadrants(kWidth, kHeight), exif)));
    };
  };
  const Source sources[] = {
      {"a JPEG cut short after its entries", "pic.jpg", jpeg(PictureFixtures::ExifStating(6, 72, 72, true)), 6},
      {"a JPEG claiming more entries than it holds", "pic.jpg", jpeg(ExifClaimingMoreThanItHolds()), 6},
      {"a JPEG whose photo directory the library cannot read", "pic.jpg",
       jpeg(ExifWithAPhotoDirectoryTheLibraryCannotRead()), 6, true},
      // A TIFF's own first directory, read by the same walk.
      {"a TIFF", "pic.tif",
       [](const fs::path& file) {
         PictureFixtures::Write(file, PictureFixtures::Quadrants(kWidth, kHeight), "tiff");
         TIFF* t = TIFFOpen(file.c_str(), "r+");
         ASSERT_TRUE(t);
         TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_RIGHTTOP));
         TIFFRewriteDirectory(t);
         TIFFClose(t);
       },
       6},
  };
  int round = 0;
  for (const Source& source : sources)
    for (const Turn turn : {Turn::ViewerTurnedBack, Turn::ViewerTurned, Turn::BatchTurnedBack}) {
      SCOPED_TRACE(std::string(source.name) + ", " + NameOf(turn));
      const fs::path file = MakeFolder(("exifwalk" + std::to_string(++round)).c_str()) / source.file;
      source.make(file);
      const std::optional<ImageMetadata::Groups> library = ImageMetadata::Read(file);
      ASSERT_EQ(library && library->orientation ? *library->orientation : 0, source.libraryOrientation)
          << "the fixture itself";
      ASSERT_EQ(ImageMetadata::Orientation(file), 6);
      const QImage shown = OSLib::OpenAsPictureWithAlpha(file);
      ASSERT_EQ(shown.size(), QSize(kHeight, kWidth)) << "shown turned";
      const bool refused = !SavePictureStep::WhyNotSavedOver(file).isEmpty();
      ASSERT_EQ(refused, source.refused) << "the fixture itself";
      const QByteArray original = ExportTest::FileBytes(file);
      fs::path written = file;
      if (refused && turn == Turn::BatchTurnedBack) {
        // The batch's step refuses the file; the task's failure is told.
        const auto viewer = ViewerOn(file.parent_path());
        Select(viewer, {file.filename().c_str()});
        dialogs_->alertAnswers = {AlertButton::Alternate};  // overwrite
        ASSERT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_PostPicEditTask(viewer, MakeTask<TPicEditTurn>(QImage(), true),
                                                                            false));
        dialogs_->alerts.clear();  // the question answered
        for (const std::shared_ptr<Task>& job : std::exchange(posted_, {})) EXPECT_TRUE(TestSupport::RunPosted(job));
      } else {
        // Ctrl+S over a refused file is told; the Save As that follows writes a copy.
        if (refused) {
          written = file.parent_path() / ("copy" + file.extension().native());
          dialogs_->typedSaveAnswers.push_back({written, QString()});
        }
        dialogs_->alerts.clear();
        SaveOver(file, turn);
      }
      if (refused) {
        const QString why = MC::FillMsg(MC::Msg_Save_MetadataUnreadable(), QStringLiteral("pic.jpg"), QString());
        ASSERT_FALSE(dialogs_->alerts.empty());
        for (const AlertRequest& alert : dialogs_->alerts) {
          const QString told = (QStringList{alert.explanation} + alert.items).join(QLatin1Char('\n'));
          EXPECT_TRUE(told.contains(why)) << told.toStdString();
        }
        EXPECT_EQ(ExportTest::FileBytes(file), original) << "the refused file as it was";
        if (turn == Turn::BatchTurnedBack) continue;  // nothing written
      }
      ASSERT_TRUE(fs::exists(written));
      EXPECT_EQ(ShownOf(written), ShownOf(turn == Turn::ViewerTurned ? shown.transformed(QTransform().rotate(90)) : shown));
      EXPECT_LE(ImageMetadata::Orientation(written), 1) << "no orientation over upright pixels";
    }
  dialogs_->alerts.clear();
}

// ---- A maker note's data.

// exiftool's copy of the file's preview image; empty for none.
QByteArray PreviewImage(const fs::path& file) {
  QProcess tool;
  tool.start(QStringLiteral("exiftool"), {QStringLiteral("-b"), QStringLiteral("-PreviewImage"), QFile::decodeName(file.c_str())});
  if (!tool.waitForFinished(-1)) return {};
  return tool.readAllStandardOutput();
}

// A JPEG whose maker note points at a preview stored after the picture's end, turned in the viewer
// and as a batch edit and saved over: exiftool reads the file without a warning, and the preview
// it finds is a whole JPEG, or there is no pointer to one left.
TEST_F(FieldsAcrossFormatsTest, AMakerNotesPointerToAPreviewIsKeptWithItOrDropped) {
  int round = 0;
  for (const Turn turn : {Turn::ViewerTurned, Turn::BatchTurnedBack}) {
    SCOPED_TRACE(NameOf(turn));
    const fs::path file = MakeFolder(("preview" + std::to_string(++round)).c_str()) / "wood.jpg";
    {
      QFile out(QFile::decodeName(file.c_str()));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(PictureFixtures::JpegWithPreviewAfterIt(PictureFixtures::Quadrants(kWidth, kHeight),
                                                        PictureFixtures::Quadrants(16, 12)));
    }
    ASSERT_EQ(QImage::fromData(PreviewImage(file)).size(), QSize(16, 12)) << "the fixture itself";
    SaveOver(file, turn);
    const std::map<QString, QString> read = ExifToolTags(file);
    EXPECT_EQ(read.count("ExifTool:Warning") ? read.at("ExifTool:Warning") : QString(), "");
    EXPECT_EQ(read.count("IFD0:Make") ? read.at("IFD0:Make") : QString(), "Minolta") << "the EXIF carried";
    const QByteArray preview = PreviewImage(file);
    if (read.count("Minolta:PreviewImageStart")) {
      EXPECT_EQ(QImage::fromData(preview).size(), QSize(16, 12));
    } else {
      EXPECT_TRUE(preview.isEmpty());
    }
  }
}

}  // namespace
}  // namespace FieldsAcrossFormats
