// The pages a TIFF written over another keeps: each page after the first, copied from the file it
// replaces, with the directories and metadata it holds of its own. Made and read back with libtiff.
#include "osbridge/TiffEncoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <tiffio.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The interoperability directory's tags, which libtiff does not know, and its pointer.
constexpr uint32_t kInteropIndex = 1, kInteropIfd = 0xA005;
TIFFFieldInfo kInteropFields[] = {
    {kInteropIndex, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_ASCII, FIELD_CUSTOM, 1, 1, const_cast<char*>("InteropIndex")},
    {kInteropIfd, 1, 1, TIFF_LONG, FIELD_CUSTOM, 1, 0, const_cast<char*>("InteropOffset")},
};

// What a page states of its own.
struct PageMetadata {
  std::string taken;        // EXIF DateTimeOriginal; empty: no EXIF directory
  std::string interop;      // its interoperability directory's index; empty: none
  std::string latitudeRef;  // GPS; empty: no GPS directory
  std::string xmp;          // empty: none
  std::vector<int> reduced;  // the grey levels of its reduced-resolution images (sub-directories)
  friend bool operator==(const PageMetadata&, const PageMetadata&) = default;
};

void PrintTo(const PageMetadata& page, std::ostream* out) {
  *out << "{" << page.taken << ", " << page.interop << ", " << page.latitudeRef << ", " << page.xmp << ",";
  for (const int level : page.reduced) *out << " " << level;
  *out << "}";
}

// A custom directory's offset, written with what set puts in it (libtiff holds one directory at a
// time: it goes ahead of the page that points at it).
template <typename Set>
uint64_t WriteDirectory(TIFF* t, bool gps, const Set& set) {
  if (gps) {
    TIFFCreateGPSDirectory(t);
  } else {
    TIFFCreateEXIFDirectory(t);
    TIFFMergeFieldInfo(t, kInteropFields, 2);
  }
  set();
  uint64_t at = 0;
  EXPECT_EQ(TIFFWriteCustomDirectory(t, &at), 1);
  TIFFFreeDirectory(t);
  return at;
}

// An RGB image of grey level, of subfile type; the directory is written by the caller.
void WriteImage(TIFF* t, uint32_t width, uint32_t height, int level, uint32_t type = 0) {
  TIFFSetField(t, TIFFTAG_SUBFILETYPE, type);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
  TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
  const std::vector<uchar> row(width * 3, uchar(level));
  for (uint32_t y = 0; y < height; ++y) ASSERT_EQ(TIFFWriteScanline(t, const_cast<uchar*>(row.data()), y, 0), 1);
}

// An 8 x 4 RGB page of grey level, with page's metadata, its reduced images 4 x 2 after it.
void WritePage(TIFF* t, int level, const PageMetadata& page) {
  uint64_t exif = 0, gps = 0;
  if (!page.taken.empty()) {
    const uint64_t interop =
        page.interop.empty() ? 0 : WriteDirectory(t, false, [&] {
          TIFFSetField(t, kInteropIndex, uint32_t(page.interop.size() + 1), page.interop.c_str());
        });
    exif = WriteDirectory(t, false, [&] {
      TIFFSetField(t, EXIFTAG_DATETIMEORIGINAL, page.taken.c_str());
      if (interop) TIFFSetField(t, kInteropIfd, uint32_t(interop));
    });
  }
  if (!page.latitudeRef.empty())
    gps = WriteDirectory(t, true, [&] { TIFFSetField(t, GPSTAG_LATITUDEREF, page.latitudeRef.c_str()); });
  TIFFCreateDirectory(t);
  if (exif) TIFFSetField(t, TIFFTAG_EXIFIFD, exif);
  if (gps) TIFFSetField(t, TIFFTAG_GPSIFD, gps);
  if (!page.xmp.empty()) TIFFSetField(t, TIFFTAG_XMLPACKET, uint32_t(page.xmp.size()), page.xmp.data());
  // libtiff writes the directories after one stating sub-directories as those.
  const std::vector<uint64_t> subs(page.reduced.size(), 0);
  if (!subs.empty()) TIFFSetField(t, TIFFTAG_SUBIFD, uint16_t(subs.size()), subs.data());
  WriteImage(t, 8, 4, level);
  ASSERT_EQ(TIFFWriteDirectory(t), 1);
  for (const int reduced : page.reduced) {
    WriteImage(t, 4, 2, reduced, FILETYPE_REDUCEDIMAGE);
    ASSERT_EQ(TIFFWriteDirectory(t), 1);
  }
}

// The grey level of the first sample of t's current directory, an image of width x height.
int LevelOf(TIFF* t, uint32_t width, uint32_t height) {
  std::vector<uint32_t> pixels(size_t(width) * height);
  return TIFFReadRGBAImage(t, width, height, pixels.data(), 0) == 1 ? int(TIFFGetR(pixels[0])) : -1;
}

std::string Text(TIFF* t, uint32_t tag) {
  const char* text = nullptr;
  return TIFFGetField(t, tag, &text) == 1 && text ? std::string(text) : std::string();
}

// Each page's metadata and the grey level of its first sample, as libtiff reads them.
std::vector<std::pair<int, PageMetadata>> ReadPages(const fs::path& file) {
  std::vector<std::pair<int, PageMetadata>> pages;
  TIFF* t = TIFFOpen(file.c_str(), "r");
  if (!t) return pages;
  for (tdir_t page = 0; TIFFSetDirectory(t, page) == 1; ++page) {
    PageMetadata read;
    const int level = LevelOf(t, 8, 4);
    uint16_t subCount = 0;
    uint64_t* subs = nullptr;
    std::vector<uint64_t> reduced;
    if (TIFFGetField(t, TIFFTAG_SUBIFD, &subCount, &subs) == 1 && subs) reduced.assign(subs, subs + subCount);
    uint32_t size = 0;
    const char* xmp = nullptr;
    if (TIFFGetField(t, TIFFTAG_XMLPACKET, &size, &xmp) == 1 && xmp) read.xmp.assign(xmp, size);
    uint64_t exif = 0, gps = 0;
    TIFFGetField(t, TIFFTAG_EXIFIFD, &exif);
    TIFFGetField(t, TIFFTAG_GPSIFD, &gps);
    if (gps && TIFFReadGPSDirectory(t, gps) == 1) read.latitudeRef = Text(t, GPSTAG_LATITUDEREF);
    if (exif && TIFFReadEXIFDirectory(t, exif) == 1) {
      read.taken = Text(t, EXIFTAG_DATETIMEORIGINAL);
      // The pointer, a tag libtiff does not know, as it reads such a tag: a list of one.
      uint32_t count = 0;
      void* interop = nullptr;
      if (TIFFGetField(t, kInteropIfd, &count, &interop) == 1 && count == 1 &&
          TIFFReadEXIFDirectory(t, *static_cast<const uint32_t*>(interop)) == 1) {
        const char* index = nullptr;
        if (TIFFGetField(t, kInteropIndex, &count, &index) == 1 && index) read.interop = index;
      }
    }
    for (const uint64_t at : reduced) read.reduced.push_back(TIFFSetSubDirectory(t, at) == 1 ? LevelOf(t, 4, 2) : -1);
    pages.emplace_back(level, read);
  }
  TIFFClose(t);
  return pages;
}

// A TIFF of three pages, the second and third each with an EXIF directory of its own (the
// second's with an interoperability directory), a GPS directory and XMP, the second with two
// reduced-resolution images: a picture written over it keeps the second and third pages, each
// pointing at copies of its own directories and images, whose values read as they were.
TEST(TiffEncoderTest, PagesKeptAfterTheFirstKeepTheirOwnDirectoriesAndMetadata) {
  TestSupport::ScopedTempDir home;
  const fs::path source = home.Path() / "pages.tif";
  const std::vector<std::pair<int, PageMetadata>> pages = {
      {40, {}},
      {120, {"2019:07:08 09:10:11", "R98", "S", "<x:xmpmeta>second</x:xmpmeta>", {150, 170}}},
      {200, {"2021:01:02 03:04:05", "", "N", "<x:xmpmeta>third</x:xmpmeta>", {}}},
  };
  {
    TIFF* t = TIFFOpen(source.c_str(), "w");
    ASSERT_TRUE(t);
    for (const auto& [level, page] : pages) WritePage(t, level, page);
    TIFFClose(t);
  }
  ASSERT_EQ(ReadPages(source), pages) << "the fixture itself";

  QImage picture(8, 4, QImage::Format_RGB32);
  picture.fill(qRgb(10, 10, 10));
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(TiffEncoder::Encode(picture, buffer, TiffEncoder::DefaultCompression()));
  }
  QString why;
  ASSERT_TRUE(TiffEncoder::AppendPages(bytes, source, &why)) << why.toStdString();
  const fs::path written = home.Path() / "written.tif";
  {
    QFile out(QFile::decodeName(written.c_str()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  }
  std::vector<std::pair<int, PageMetadata>> expected = pages;
  expected[0].first = 10;
  EXPECT_EQ(ReadPages(written), expected);
}

}  // namespace
