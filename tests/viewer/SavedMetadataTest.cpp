// A picture the program writes keeps its source's metadata, upright and resized, with a thumbnail
// of what it shows, at its source's JPEG quality.
#include "viewer/DefaultGraphicsExporter.h"
#include "viewer/SavePictureStep.h"

#include "osbridge/PictureFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTransform>

#include <exiv2/exiv2.hpp>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// One reading of a file's four kinds of metadata, held as copies independent of the file, so a
// test can read it, let the save step overwrite the same file, and still compare before with
// after.
struct Tags {
  Exiv2::ExifData exif;
  Exiv2::IptcData iptc;
  Exiv2::XmpData xmp;
  QByteArray icc;
};

Tags ReadTags(const fs::path& file) {
  auto image = Exiv2::ImageFactory::open(file.string());
  image->readMetadata();
  Tags tags{image->exifData(), image->iptcData(), image->xmpData(), {}};
  // A file without a profile leaves icc empty. With one, the bytes are copied out, because the
  // profile buffer belongs to the image object, which is gone once this returns.
  if (image->iccProfileDefined())
    tags.icc = QByteArray(reinterpret_cast<const char*>(image->iccProfile()->pData_), image->iccProfile()->size_);
  return tags;
}

std::string Value(const Exiv2::ExifData& exif, const char* key) {
  const auto it = exif.findKey(Exiv2::ExifKey(key));
  // A missing tag gives an empty string, so a lost tag shows up as a failed comparison instead of
  // a dereferenced end iterator.
  return it == exif.end() ? std::string() : it->toString();
}

// A camera-like JPEG: 40 x 20 pixels stored sideways (orientation 6), with EXIF, a blue
// thumbnail (8 x 4 unless told), IPTC, XMP and an ICC profile.
void WriteTaggedJpeg(const fs::path& file, QSize thumbnailSize = QSize(8, 4)) {
  QImage pixels(40, 20, QImage::Format_RGB32);
  pixels.fill(Qt::red);
  ASSERT_TRUE(pixels.save(QString::fromStdString(file.string()), "jpeg", 100));
  PictureFixtures::SetCameraMetadata(file);
  // Opened only after the camera tags are on disk: setExifData and setXmpData replace the whole
  // set, so the changes below start from what the file already holds.
  auto image = Exiv2::ImageFactory::open(file.string());
  image->readMetadata();
  Exiv2::ExifData exif = image->exifData();
  exif["Exif.Image.Orientation"] = uint16_t(6);
  exif["Exif.Photo.PixelXDimension"] = uint32_t(40);
  exif["Exif.Photo.PixelYDimension"] = uint32_t(20);
  QImage thumbnail(thumbnailSize, QImage::Format_RGB32);
  thumbnail.fill(Qt::blue);
  QByteArray thumbnailBytes;
  QBuffer buffer(&thumbnailBytes);
  buffer.open(QIODevice::WriteOnly);
  thumbnail.save(&buffer, "jpeg");
  Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnailBytes.constData()),
                                          thumbnailBytes.size());
  image->setExifData(exif);
  Exiv2::XmpData xmp = image->xmpData();
  // The orientation is stated a second time in XMP, so a save that corrects only the EXIF tag is
  // noticed.
  xmp["Xmp.tiff.Orientation"] = "6";
  image->setXmpData(xmp);
  image->writeMetadata();
}

// The first value of the picture's first quantisation table (not the EXIF thumbnail's, inside an
// earlier segment): 3 at quality 90, 8 at 75, 1 at 100.
int FirstQuantisationValue(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Starts at 2 to step over the two-byte start-of-image marker. The bound keeps at + 5, the
  // furthest byte read below, inside the file.
  for (size_t at = 2; at + 5 < bytes.size();) {
    if (static_cast<unsigned char>(bytes[at]) != 0xFF) return -1;
    // After the marker (2 bytes) and the length (2 bytes) comes one byte with the table's
    // precision and number, so the first value is at + 5.
    if (static_cast<unsigned char>(bytes[at + 1]) == 0xDB) return static_cast<unsigned char>(bytes[at + 5]);
    // The big-endian length counts its own two bytes but not the marker: 00 10 is 16, so the next
    // segment starts 18 bytes on. The casts keep bytes from 0x80 up from turning negative.
    // Stepping by whole segments is what passes over the thumbnail's own tables.
    at += 2 + (static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]));
  }
  return -1;
}

// The green picture handed to the step differs from the red pixels and the blue thumbnail on disk,
// so the colours found afterwards tell which picture they were made from.
TEST(SavedMetadataTest, ATurnedPictureKeepsItsSourcesTagsUprightWithItsNewSize) {
  TestSupport::ScopedTempDir folder;
  const struct {
    const char* name;
    bool copy;  // written beside the source, else over it
  } cases[] = {{"a turned copy", true}, {"the source turned in place", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = folder.Path() / (std::string(c.name) + ".jpg");
    // An ASSERT inside the helper only returns from the helper; this wrapper ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(WriteTaggedJpeg(source));
    // Read before the step runs, since the in-place case replaces this very file.
    const Tags before = ReadTags(source);
    ASSERT_FALSE(before.icc.isEmpty());
    const fs::path target = c.copy ? folder.Path() / (std::string(c.name) + " turned.jpg") : source;
    QImage upright(40, 20, QImage::Format_ARGB32_Premultiplied);
    upright.fill(Qt::green);
    const QImage turned = upright.transformed(QTransform().rotate(90));
    auto step = MakeTask<SavePictureStep>(turned, target, std::make_shared<DefaultGraphicsExporter>("JPEG"), c.copy);
    // Only the copy names a metadata source. In place, the tags have to come from the file being
    // replaced.
    if (c.copy) step->SetMetadataSource(source);
    step->Run(Variant());
    ASSERT_EQ(step->ErrorCode(), 0);

    EXPECT_EQ(QImage(QString::fromStdString(target.string())).size(), QSize(20, 40));
    const Tags after = ReadTags(target);
    EXPECT_EQ(Value(after.exif, "Exif.Image.Make"), "Orvel Camera Works");
    EXPECT_EQ(Value(after.exif, "Exif.Image.Model"), "Camera 7");
    EXPECT_EQ(Value(after.exif, "Exif.Photo.DateTimeOriginal"), "2024:05:01 10:00:00");
    // The pixels are now stored upright as 20 x 40; an orientation still at 6 would make a viewer
    // turn them once more.
    EXPECT_EQ(Value(after.exif, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(Value(after.exif, "Exif.Photo.PixelXDimension"), "20");
    EXPECT_EQ(Value(after.exif, "Exif.Photo.PixelYDimension"), "40");
    // The blue thumbnail of the sideways picture, made anew from the green upright one.
    const Exiv2::DataBuf thumbnail = Exiv2::ExifThumbC(after.exif).copy();
    const QImage shown = QImage::fromData(thumbnail.pData_, thumbnail.size_);
    ASSERT_FALSE(shown.isNull());
    // The old thumbnail's long side of 8 is kept: 40 becomes 8, a fifth, so 20 becomes 4.
    EXPECT_EQ(shown.size(), QSize(4, 8));
    // Limits instead of exact colours, because the thumbnail is JPEG and lossy.
    EXPECT_GT(qGreen(shown.pixel(2, 4)), 200);
    EXPECT_LT(qBlue(shown.pixel(2, 4)), 60);
    // Checked first because the next line dereferences the iterator.
    ASSERT_NE(after.iptc.findKey(Exiv2::IptcKey("Iptc.Application2.Keywords")), after.iptc.end());
    EXPECT_EQ(after.iptc.findKey(Exiv2::IptcKey("Iptc.Application2.Keywords"))->toString(), "harbour");
    ASSERT_NE(after.xmp.findKey(Exiv2::XmpKey("Xmp.dc.subject")), after.xmp.end());
    EXPECT_EQ(after.xmp.findKey(Exiv2::XmpKey("Xmp.dc.subject"))->toString(), "boats");
    EXPECT_EQ(after.xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"))->toString(), "1");
    EXPECT_EQ(after.icc, before.icc);
    // The source's quality, 100: every step of the table 1 (90 would give 3).
    EXPECT_EQ(FirstQuantisationValue(target), 1);
    if (c.copy) {
      EXPECT_EQ(ReadTags(source).exif.count(), before.exif.count());
    }
  }
}

// A thin thumbnail stating a long side of thousands is remade at the usual 160 pixels, and is
// there in the file written.
TEST(SavedMetadataTest, AThinThumbnailIsRemadeAtABoundedSize) {
  TestSupport::ScopedTempDir folder;
  const fs::path source = folder.Path() / "thin.jpg";
  ASSERT_NO_FATAL_FAILURE(WriteTaggedJpeg(source, QSize(8, 2000)));
  const Exiv2::DataBuf thin = Exiv2::ExifThumbC(ReadTags(source).exif).copy();
  ASSERT_EQ(QImage::fromData(thin.pData_, thin.size_).size(), QSize(8, 2000)) << "the fixture itself";
  // Not turned this time; only the size of the remade thumbnail is in question.
  QImage upright(400, 200, QImage::Format_ARGB32_Premultiplied);
  upright.fill(Qt::green);
  auto step = MakeTask<SavePictureStep>(upright, source, std::make_shared<DefaultGraphicsExporter>("JPEG"), false);
  step->Run(Variant());
  ASSERT_EQ(step->ErrorCode(), 0);
  const Exiv2::DataBuf thumbnail = Exiv2::ExifThumbC(ReadTags(source).exif).copy();
  const QImage shown = QImage::fromData(thumbnail.pData_, thumbnail.size_);
  ASSERT_FALSE(shown.isNull()) << "no thumbnail written";
  // 400 x 200 scaled to a long side of 160 is a factor of 0.4, which gives 160 x 80.
  EXPECT_EQ(shown.size(), QSize(160, 80));
  EXPECT_GT(qGreen(shown.pixel(80, 40)), 200);
}

TEST(SavedMetadataTest, AFormatWithoutMetadataIsStillWritten) {
  TestSupport::ScopedTempDir folder;
  const fs::path source = folder.Path() / "camera.jpg";
  ASSERT_NO_FATAL_FAILURE(WriteTaggedJpeg(source));
  const fs::path target = folder.Path() / "plain.bmp";
  QImage picture(5, 3, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::blue);
  auto step = MakeTask<SavePictureStep>(picture, target, std::make_shared<DefaultGraphicsExporter>("BMP"), true);
  // The source does have tags, yet the step must end without an error although they are not
  // carried into the BMP.
  step->SetMetadataSource(source);
  step->Run(Variant());
  EXPECT_EQ(step->ErrorCode(), 0);
  EXPECT_EQ(QImage(QString::fromStdString(target.string()), "bmp").size(), QSize(5, 3));
}

}  // namespace
