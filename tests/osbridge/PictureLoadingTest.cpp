/*
 * Tests that a picture file opens as the right pixels and, for PNG, that what is written reads
 * back whole. Fixtures are written to a temporary folder, tagged where needed, opened through
 * OSLib and compared with known colours, with Qt's own transforms or with the log. Quadrant tests
 * go through CornersOf, which tolerates JPEG loss, while the pixel tests compare whole images and
 * so need a lossless format or a decoded reference. Where the log is checked, the capture is
 * created before the calls under test, because it collects only while alive.
 */
#include "OsbridgeTestSupport.h"
#include "PictureFixtures.h"

#include "core/MPicMng.h"
#include "core/TextFileIO.h"
#include "osbridge/CGImageDestination.h"
#include "osbridge/FileFacts.h"
#include "osbridge/MDItem.h"
#include "osbridge/OSLib.h"
#include "osbridge/PictureFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;
using namespace PictureFixtures;

namespace {

// The file is complete on return, since the QFile closes as it goes out of scope. A failed open
// records a fatal failure but leaves only this helper; the calling test carries on.
void WriteBytes(const fs::path& file, const QByteArray& bytes) {
  QFile out(QFile::decodeName(file.c_str()));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
}

struct Corners {
  QColor topLeft, topRight, bottomLeft, bottomRight;
};

// Samples the middle of each quadrant, away from the edges where JPEG blends colours: a 40 x 30
// image is read at x 10 and 30, y 7 and 22. Each sample is snapped to the nearest fixture colour
// so that the comparison can be exact.
Corners CornersOf(const QImage& image) {
  const int x0 = image.width() / 4, x1 = image.width() * 3 / 4;
  const int y0 = image.height() / 4, y1 = image.height() * 3 / 4;
  return {NearestQuadrantColour(image.pixel(x0, y0)), NearestQuadrantColour(image.pixel(x1, y0)),
          NearestQuadrantColour(image.pixel(x0, y1)), NearestQuadrantColour(image.pixel(x1, y1))};
}

// One orientation tag value with what the opened picture then shows; swapsSize marks the values
// that exchange width and height, turning 40 x 30 into 30 x 40.
struct OrientationCase {
  int orientation;
  bool swapsSize;
  Corners expected;
};

// The stored image is red | green over blue | yellow; where each quadrant shows upright.
const OrientationCase kOrientations[] = {
    {1, false, {kTopLeft, kTopRight, kBottomLeft, kBottomRight}},
    {2, false, {kTopRight, kTopLeft, kBottomRight, kBottomLeft}},
    {3, false, {kBottomRight, kBottomLeft, kTopRight, kTopLeft}},
    {4, false, {kBottomLeft, kBottomRight, kTopLeft, kTopRight}},
    {5, true, {kTopLeft, kBottomLeft, kTopRight, kBottomRight}},
    {6, true, {kBottomLeft, kTopLeft, kBottomRight, kTopRight}},   // left column on top
    {7, true, {kBottomRight, kTopRight, kBottomLeft, kTopLeft}},
    {8, true, {kTopRight, kBottomRight, kTopLeft, kBottomLeft}},   // left column at the bottom
    {9, false, {kTopLeft, kTopRight, kBottomLeft, kBottomRight}},  // not an orientation: as stored
};

class PictureLoading : public ::testing::TestWithParam<const char*> {
 protected:
  TestSupport::ScopedTempDir temp_;
};

TEST_P(PictureLoading, StoredOrientationIsAppliedOnLoad) {
  const char* format = GetParam();
  for (const OrientationCase& c : kOrientations) {
    SCOPED_TRACE(::testing::Message() << format << " orientation " << c.orientation);
    const fs::path file = temp_.Path() / (std::to_string(c.orientation) + "." + format);
    // The order matters: Write creates the file anew, and SetExifTag edits a file that is already
    // there.
    Write(file, Quadrants(40, 30), format);
    SetExifTag(file, "Exif.Image.Orientation", std::to_string(c.orientation).c_str());

    const QImage picture = OSLib::OpenAsPictureByCoreGraphics(file);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), c.swapsSize ? QSize(30, 40) : QSize(40, 30));
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    const Corners corners = CornersOf(picture);
    EXPECT_EQ(corners.topLeft, c.expected.topLeft);
    EXPECT_EQ(corners.topRight, c.expected.topRight);
    EXPECT_EQ(corners.bottomLeft, c.expected.bottomLeft);
    EXPECT_EQ(corners.bottomRight, c.expected.bottomRight);
  }
}

INSTANTIATE_TEST_SUITE_P(JpegAndTiff, PictureLoading, ::testing::Values("jpeg", "tiff"));

// Qt's own turns and mirrors, as the independent answer for every pixel.
QImage Oracle(const QImage& stored, int orientation) {
  // Values 5 and 7 are a quarter turn clockwise followed by a mirror. For 5, red green over blue
  // yellow turns into blue red over yellow green, and mirrored sideways gives red blue over green
  // yellow, as kOrientations has it.
  const QTransform quarter = QTransform().rotate(90);
  switch (orientation) {
    case 2: return stored.mirrored(true, false);
    case 3: return stored.mirrored(true, true);
    case 4: return stored.mirrored(false, true);
    case 5: return stored.transformed(quarter).mirrored(true, false);
    case 6: return stored.transformed(quarter);
    case 7: return stored.transformed(quarter).mirrored(false, true);
    case 8: return stored.transformed(QTransform().rotate(270));
    default: return stored;
  }
}

TEST(PictureLoadingOthers, EveryPixelLandsWhereTheTurnPutsIt) {
  TestSupport::ScopedTempDir temp;
  // Odd sides and distinct pixels: an off-by-one shows.
  QImage stored(67, 131, QImage::Format_RGB32);
  // Red encodes x and green encodes y with no wrap (at most 66 * 3 = 198 and 130), so no two
  // pixels are alike and one misplaced pixel breaks the comparison.
  for (int y = 0; y < stored.height(); ++y)
    for (int x = 0; x < stored.width(); ++x) stored.setPixel(x, y, qRgb(x * 3, y, (x * 7 + y * 13) & 0xff));
  for (int orientation = 2; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    const fs::path file = temp.Path() / ("noise" + std::to_string(orientation) + ".tif");
    Write(file, stored, "tiff");
    SetExifTag(file, "Exif.Image.Orientation", std::to_string(orientation).c_str());
    const QImage picture = OSLib::OpenAsPictureByCoreGraphics(file);
    // TIFF keeps the pixels exactly, so the comparison can be exact too. QImage equality takes in
    // the pixel format, hence the conversion to the format of stored.
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), Oracle(stored, orientation));
  }
}

// A JPEG is turned while it decodes, a run of rows at a time: every pixel of a picture whose
// height is no multiple of the run lands where turning its plain decode puts it.
TEST(PictureLoadingOthers, JpegTurnedWhileDecodingMatchesItsDecodeTurned) {
  TestSupport::ScopedTempDir temp;
  QImage stored(53, 75, QImage::Format_RGB32);
  for (int y = 0; y < stored.height(); ++y)
    for (int x = 0; x < stored.width(); ++x) stored.setPixel(x, y, qRgb(x * 4, y * 3, (x * 7 + y * 13) & 0xff));
  const fs::path plain = temp.Path() / "plain.jpg";
  Write(plain, stored, "jpeg");
  // JPEG loss changes the pixels, so the reference is this plain decode rather than stored. The
  // turned files are encoded from the same image with the same settings, and the tag alters only
  // metadata, so their decodes should differ from it by the turn alone.
  const QImage decoded = OSLib::OpenAsPictureByCoreGraphics(plain).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(decoded.size(), stored.size());
  for (int orientation = 2; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    const fs::path file = temp.Path() / ("turned" + std::to_string(orientation) + ".jpg");
    Write(file, stored, "jpeg");
    SetExifTag(file, "Exif.Image.Orientation", std::to_string(orientation).c_str());
    const QImage picture = OSLib::OpenAsPictureByCoreGraphics(file);
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), Oracle(decoded, orientation));
  }
}

TEST(PictureLoadingOthers, PngIsUnchangedAndTransparencyReadsWhite) {
  TestSupport::ScopedTempDir temp;
  QImage source = Quadrants(40, 30).convertToFormat(QImage::Format_ARGB32);
  // Clears the alpha of the whole top right quadrant, x 20 to 39 and y 0 to 14, but leaves its
  // green in place, so a loader that merely dropped the alpha would show green at (30, 5) instead
  // of white.
  for (int y = 0; y < 15; ++y)
    for (int x = 20; x < 40; ++x) source.setPixel(x, y, qRgba(0, 255, 0, 0));
  const fs::path file = temp.Path() / "plain.png";
  Write(file, source, "png");

  const QImage picture = OSLib::OpenAsPictureByCoreGraphics(file);
  ASSERT_EQ(picture.size(), QSize(40, 30));
  EXPECT_EQ(picture.pixel(30, 5), qRgb(255, 255, 255));
  EXPECT_EQ(picture.pixel(5, 5), kTopLeft.rgb());
  EXPECT_EQ(picture.pixel(5, 25), kBottomLeft.rgb());
  EXPECT_EQ(picture.pixel(35, 25), kBottomRight.rgb());
  // 72 dots per inch, as every new picture.
  EXPECT_EQ(picture.dotsPerMeterX(), MPicMng::NewMPicture(1, 1, 32, 1, 1).dotsPerMeterX());
}

TEST(PictureLoadingOthers, MultiImageFilesGiveTheirFirstImage) {
  TestSupport::ScopedTempDir temp;
  const fs::path tiff = temp.Path() / "pages.tif";
  // The two pages have different greys, so the level read back tells which page was opened.
  WriteBytes(tiff, TwoPageTiff(0x20, 0xe0));
  const QImage page = OSLib::OpenAsPictureByCoreGraphics(tiff);
  ASSERT_EQ(page.size(), QSize(2, 2));
  EXPECT_EQ(page.pixel(1, 1), qRgb(0x20, 0x20, 0x20));

  const fs::path gif = temp.Path() / "frames.gif";
  WriteBytes(gif, TwoFrameGif());
  ASSERT_EQ(QImageReader(QFile::decodeName(gif.c_str())).imageCount(), 2);  // the fixture holds two
  const QImage frame = OSLib::OpenAsPictureByCoreGraphics(gif);
  ASSERT_EQ(frame.size(), QSize(1, 1));
  EXPECT_EQ(frame.pixel(0, 0), qRgb(255, 0, 0));
}

TEST(PictureLoadingOthers, AbsurdDeclaredSizeIsRefusedWithALogLine) {
  TestSupport::ScopedTempDir temp;
  const fs::path file = temp.Path() / "bomb.png";
  // Only the declared size is large: 100000 x 100000 is 10,000,000,000 pixels, about 40 GB at four
  // bytes each, in a file of under a hundred bytes.
  WriteBytes(file, PngDeclaring(100000, 100000));
  OsbridgeTest::LogCapture log;
  EXPECT_TRUE(OSLib::OpenAsPictureByCoreGraphics(file).isNull());
  EXPECT_EQ(log.Lines(), QStringList(QStringLiteral("[err] sender=OSLib,msg=Picture is too large to open: "
                                                    "100000x100000 ") +
                                     QFile::decodeName(file.c_str())));
}

TEST(PictureLoadingOthers, TheFormatIsTheContentsWhateverTheName) {
  TestSupport::ScopedTempDir temp;
  const struct {
    const char* name;
    const char* written;
    QByteArray expected;
  } cases[] = {{"photo.jpg", "jpeg", "jpeg"},   {"PHOTO.JPG", "jpeg", "jpeg"}, {"photo.jpeg", "jpeg", "jpeg"},
               {"no extension", "jpeg", "jpeg"}, {"misnamed.png", "jpeg", "jpeg"}, {"misnamed.jpg", "png", "png"},
               {"drawing.tif", "tiff", "tiff"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = temp.Path() / c.name;
    Write(file, Quadrants(8, 6), c.written);
    PictureFile picture(file);
    ASSERT_TRUE(picture.IsOpen());
    // Qt's name for the format is jpeg for a .jpg file too, and misnamed.png must report jpeg
    // because the bytes decide.
    EXPECT_EQ(picture.Reader().format(), c.expected);
    EXPECT_EQ(picture.Reader().read().size(), QSize(8, 6));
  }
}

TEST(PictureLoadingDeathTest, OpeningAPictureLoadsOnlyThePlugInOfItsKind) {
  // Each case in a process of its own, where no earlier test has loaded a plug-in. The 1 x 1
  // fixtures are written as bytes: Qt's writer asks every plug-in whether it writes the format.
  const QByteArray png = TestSupport::Hex(
      "89 50 4e 47 0d 0a 1a 0a 00 00 00 0d 49 48 44 52 00 00 00 01 00 00 00 01 08 02 00 00 00 90 77 53 de 00 00 00 "
      "0c 49 44 41 54 78 9c 63 50 68 38 00 00 02 24 01 61 dd 14 9a 90 00 00 00 00 49 45 4e 44 ae 42 60 82");
  const QByteArray bmp = TestSupport::Hex(
      "42 4d 3a 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 01 00 00 00 01 00 00 00 01 00 18 00 00 00 00 00 04 00 "
      "00 00 13 0b 00 00 13 0b 00 00 00 00 00 00 00 00 00 00 c0 80 20 00");
  const QByteArray jpeg = TestSupport::Hex(
      "ff d8 ff e0 00 10 4a 46 49 46 00 01 01 00 00 01 00 01 00 00 ff db 00 43 00 10 0b 0c 0e 0c 0a 10 0e 0d 0e 12 "
      "11 10 13 18 28 1a 18 16 16 18 31 23 25 1d 28 3a 33 3d 3c 39 33 38 37 40 48 5c 4e 40 44 57 45 37 38 50 6d 51 "
      "57 5f 62 67 68 67 3e 4d 71 79 70 64 78 5c 65 67 63 ff c0 00 0b 08 00 01 00 01 01 01 11 00 ff c4 00 14 00 01 "
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 04 ff c4 00 14 10 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
      "00 00 ff da 00 08 01 01 00 00 3f 00 23 ff d9");
  const QByteArray gif = TestSupport::Hex(
      "47 49 46 38 39 61 01 00 01 00 80 00 00 ff ff ff 00 00 00 21 f9 04 01 00 00 00 00 2c 00 00 00 00 01 00 01 00 "
      "00 02 02 44 01 00 3b");
  // The loaded set names the plug-in files expected in the process after the read. It is empty for
  // PNG and BMP, which QtGui decodes itself, and misnamed.png must load the JPEG plug-in and no
  // other.
  const struct {
    const char* name;
    const QByteArray& bytes;
    std::set<std::string> loaded;
  } cases[] = {{"a.png", png, {}},
               {"a.bmp", bmp, {}},
               {"a.jpg", jpeg, {"libqjpeg.so"}},
               {"misnamed.png", jpeg, {"libqjpeg.so"}},
               {"a.gif", gif, {"libqgif.so"}}};
  // The threadsafe style runs the test binary again for each death test, instead of only forking
  // this process, so the child does not inherit plug-ins already loaded here. The code above
  // EXPECT_EXIT therefore runs in the child as well.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TestSupport::ScopedTempDir temp;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = temp.Path() / c.name;
    WriteBytes(file, c.bytes);
    // Exit code 2 means the picture did not open or read as 1 x 1, 1 means the set of plug-ins
    // differed, and 0 is the pass. The names go to stderr, which GoogleTest prints when the exit
    // code is wrong. _Exit ends the child at once, without destructors or exit handlers.
    EXPECT_EXIT(
        {
          PictureFile picture(file);
          if (!picture.IsOpen() || picture.Reader().read().size() != QSize(1, 1)) std::_Exit(2);
          const std::set<std::string> loaded = TestSupport::LoadedImagePlugIns();
          for (const std::string& name : loaded) std::fprintf(stderr, "loaded %s\n", name.c_str());
          std::_Exit(loaded == c.loaded ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST(PictureLoadingOthers, NilMissingAndNonPictureFilesGiveNothingSilently) {
  TestSupport::ScopedTempDir temp;
  // Has a picture's extension but plain text inside, so the refusal has to come from the contents.
  const fs::path text = OsbridgeTest::MakeFile(temp.Path() / "notes.jpg", "not a picture at all\n");
  OsbridgeTest::LogCapture log;
  EXPECT_TRUE(OSLib::OpenAsPictureByCoreGraphics(fs::path()).isNull());
  EXPECT_TRUE(OSLib::OpenAsPictureByCoreGraphics(temp.Path() / "missing.png").isNull());
  EXPECT_TRUE(OSLib::OpenAsPictureByCoreGraphics(text).isNull());
  EXPECT_TRUE(OSLib::OpenAsPictureByCoreGraphics(temp.Path()).isNull());
  EXPECT_TRUE(OSLib::OpenAsPictureByQuickLook(text).isNull());
  EXPECT_TRUE(OSLib::OpenAsPictureByQuickLook(fs::path()).isNull());
  // One capture covers all six calls, so none of them may log.
  EXPECT_TRUE(log.Lines().isEmpty());
}

TEST(PictureLoadingOthers, QuickLookRenderingIsTheUprightPicture) {
  TestSupport::ScopedTempDir temp;
  const fs::path file = temp.Path() / "turned.jpg";
  Write(file, Quadrants(40, 30), "jpeg");
  SetExifTag(file, "Exif.Image.Orientation", "6");
  const QImage picture = OSLib::OpenAsPictureByQuickLook(file);
  ASSERT_EQ(picture.size(), QSize(30, 40));
  // Orientation 6 puts the stored left column on top, so blue from the bottom left comes to the
  // top left.
  EXPECT_EQ(CornersOf(picture).topLeft, kBottomLeft);
}

TEST(PictureLoadingOthers, ANameThatIsNotUtf8OpensShowsItsPropertiesAndSaves) {
  TestSupport::ScopedTempDir temp;
  const fs::path made = temp.Path() / "made.jpg";
  Write(made, Quadrants(40, 30), "jpeg");
  SetExifTag(made, "Exif.Image.Orientation", "6");
  // The bytes FF and FE occur in no valid UTF-8, so this name cannot pass through a UTF-8
  // conversion unchanged. The picture is finished under a plain name first and then renamed.
  const fs::path file = temp.Path() / "\xFF\xFE.jpg";
  fs::rename(made, file);

  const QImage opened = OSLib::OpenAsPictureByCoreGraphics(file);
  ASSERT_EQ(opened.size(), QSize(30, 40));
  EXPECT_EQ(CornersOf(opened).topLeft, kBottomLeft);
  const auto properties = OSLib::GetImageSourceCopyProperties(file, false);
  ASSERT_TRUE(properties);
  // The properties give the stored size, 40 wide and 30 high, next to the orientation, while the
  // opened picture above is already turned to 30 x 40.
  EXPECT_EQ(properties->Value("PixelWidth").ToInt64(), 40);
  EXPECT_EQ(properties->Value("Orientation").ToInt64(), 6);
  EXPECT_EQ(OSLib::MDItem(file).RbGetAllAttributes(false)->Value("kMDItemPixelHeight").ToInt64(), 30);

  // Saved over itself under its own name (a PNG now, whatever the extension says), then opened
  // again; no file appears under a name of other bytes.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QString whyNot;
  ASSERT_TRUE(OSLib::CGImageDestination::Encode(Quadrants(20, 10), "png", -1, buffer, &whyNot)) << whyNot.toStdString();
  EXPECT_TRUE(TextFileIO::WriteAtomic(file, png, &whyNot)) << whyNot.toStdString();
  // Counts the folder's entries: made.jpg went with the rename, so anything beyond one would be a
  // leftover temporary file or a copy under converted bytes.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
  const QImage reopened = OSLib::OpenAsPictureByCoreGraphics(file);
  ASSERT_EQ(reopened.size(), QSize(20, 10));
  EXPECT_EQ(CornersOf(reopened).bottomRight, kBottomRight);
}

// A PNG read back holds the picture's every pixel (alpha and 16-bit depth included), its colour
// profile, resolution and texts, whatever the picture's pixel format; a grey one is written
// without the RGB profile it cannot hold.
TEST(PictureLoadingOthers, PngHoldsEveryPixelAndThePicturesChunks) {
  struct Case {
    const char* name;
    QImage::Format format;
    bool translucent;
    QImage::Format compared;  // both sides are compared in this format
  };
  const Case cases[] = {
      {"opaque 32-bit", QImage::Format_RGB32, false, QImage::Format_ARGB32},
      {"translucent", QImage::Format_ARGB32, true, QImage::Format_ARGB32},
      {"translucent premultiplied", QImage::Format_ARGB32_Premultiplied, true, QImage::Format_ARGB32},
      {"24-bit", QImage::Format_RGB888, false, QImage::Format_ARGB32},
      {"grey", QImage::Format_Grayscale8, false, QImage::Format_Grayscale8},
      {"16-bit grey", QImage::Format_Grayscale16, false, QImage::Format_Grayscale16},
      {"16-bit translucent", QImage::Format_RGBA64, true, QImage::Format_RGBA64},
      {"16-bit opaque", QImage::Format_RGBX64, false, QImage::Format_RGBA64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage source(37, 23, QImage::Format_RGBA64);
    for (int y = 0; y < source.height(); ++y)
      for (int x = 0; x < source.width(); ++x) {
        // Alpha falls from 65535 to 30363 at x = 36, so it varies but never reaches 0, where
        // premultiplying would wipe out the colours.
        const quint16 alpha = c.translucent ? quint16(65535 - 977 * x) : 65535;
        // The channels use values finer than 8 bits, so a 16-bit picture cut down on the way would
        // show. The blue term wraps where x ^ y reaches 50 (40000 + 25550 = 65550, stored as 14),
        // which does no harm because both sides of the comparison come from this source.
        source.setPixelColor(x, y, QColor::fromRgba64(quint16(1789 * x + 3 * y), quint16(2903 * y + x),
                                                      quint16(40000 + 511 * (x ^ y)), alpha));
      }
    QImage picture = source.convertToFormat(c.format);
    picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    // The two resolutions differ so that exchanging them would be noticed.
    picture.setDotsPerMeterX(5000);
    picture.setDotsPerMeterY(4000);
    picture.setText("Title", "Leaves");
    picture.setText("Comment", QString::fromUtf8("\u7D05\u8449\u306E\u5C71\u9053\u3001\u671D"));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QString whyNot;
    ASSERT_TRUE(OSLib::CGImageDestination::Encode(picture, "png", -1, buffer, &whyNot)) << whyNot.toStdString();
    const QImage read = QImage::fromData(encoded, "png");
    ASSERT_EQ(read.size(), picture.size());
    // Opaque pictures must come back without an alpha channel, even those whose pixels have room
    // for one.
    EXPECT_EQ(read.hasAlphaChannel(), c.translucent);
    // Pixels only: the profiles are compared below.
    const auto pixels = [&c](const QImage& image) {
      QImage compared = image.convertToFormat(c.compared);
      // QImage equality also compares colour spaces, and for a grey picture these may differ,
      // because the file does not carry the RGB profile.
      compared.setColorSpace(QColorSpace());
      return compared;
    };
    EXPECT_EQ(pixels(read), pixels(picture));
    const bool grey = picture.isGrayscale();
    EXPECT_EQ(read.colorSpace(), grey ? QColorSpace() : picture.colorSpace());
    EXPECT_EQ(read.dotsPerMeterX(), 5000);
    EXPECT_EQ(read.dotsPerMeterY(), 4000);
    EXPECT_EQ(read.text("Title"), "Leaves");
    EXPECT_EQ(read.text("Comment"), picture.text("Comment"));
  }
}

// A text whose key a PNG cannot hold as it is (libpng would change it, write "?" for what is
// beyond Latin-1, or refuse the whole picture) is left out with a log line; the picture and its
// other texts are written.
TEST(PictureLoadingOthers, PngKeepsTheTextsWhoseKeysItHoldsAndLeavesOutTheRest) {
  struct Case {
    const char* name;
    QString key;
    bool kept;
  };
  // PNG keywords are 1 to 79 bytes of Latin-1, with no leading, trailing or doubled spaces; the
  // cases sit on either side of these limits, such as 79 and 80 letters.
  const Case cases[] = {
      {"a word", "Author", true},
      {"words with single spaces", "Creation Time", true},
      {"Latin-1 letters", QString::fromUtf8("Caf\u00E9 \u00BFQu\u00E9?"), true},
      {"79 letters", QString(79, QLatin1Char('k')), true},
      {"80 letters", QString(80, QLatin1Char('k')), false},
      {"a space first", " Author", false},
      {"a space last", "Author ", false},
      {"two spaces together", "Creation  Time", false},
      {"a tab", "Creation\tTime", false},
      {"a line break", "Creation\nTime", false},
      {"a no-break space alone", QString::fromUtf8("\u00A0"), false},
      {"a no-break space inside", QString::fromUtf8("Creation\u00A0Time"), false},
      {"beyond Latin-1", QString::fromUtf8("\u64AE\u5F71\u8005"), false},
      {"empty", QString(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so the count below is for this case's key alone.
    OsbridgeTest::LogCapture log;
    QImage picture = Quadrants(8, 6);
    picture.setText("Title", "Leaves");
    picture.setText(c.key, QString::fromUtf8("\u7D05\u8449 at dawn"));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QString whyNot;
    const bool written = OSLib::CGImageDestination::Encode(picture, "png", -1, buffer, &whyNot);
    EXPECT_TRUE(written) << whyNot.toStdString();
    if (!written) continue;
    const QImage read = QImage::fromData(encoded, "png");
    EXPECT_EQ(read.size(), picture.size());
    // Title is expected in each case: one bad key must not cost the picture its other texts.
    QStringList expected = c.kept ? QStringList{c.key, "Title"} : QStringList{"Title"};
    QStringList keys = read.textKeys();
    // Sorted since only the set of keys matters, and joined below so that a failure prints both
    // lists.
    expected.sort();
    keys.sort();
    EXPECT_EQ(keys.join(" | ").toStdString(), expected.join(" | ").toStdString());
    EXPECT_EQ(read.text("Title"), "Leaves");
    if (c.kept) EXPECT_EQ(read.text(c.key), picture.text(c.key));
    EXPECT_EQ(log.Lines().size(), c.kept ? 0 : 1) << log.Lines().join('\n').toStdString();
  }
}

// A device that takes nothing fails the write with its own reason.
TEST(PictureLoadingOthers, PngToADeviceThatRefusesFailsWithItsReason) {
  // Never opened, so a write to it fails.
  QBuffer closed;
  QString whyNot;
  EXPECT_FALSE(OSLib::CGImageDestination::Encode(Quadrants(8, 8), "png", -1, closed, &whyNot));
  EXPECT_FALSE(whyNot.isEmpty());
}

TEST(PictureLoadingOthers, TruncatedJpegStillDecodesItsHead) {
  TestSupport::ScopedTempDir temp;
  const fs::path whole = temp.Path() / "whole.jpg";
  Write(whole, Quadrants(40, 30), "jpeg");
  QFile in(QFile::decodeName(whole.c_str()));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray bytes = in.readAll();
  const fs::path cut = temp.Path() / "cut.jpg";
  // Cuts off the last third of the bytes. The size is stated in the header, so 40 x 30 is still
  // expected, and only a pixel near the top left is checked, as the rows lower down may be
  // missing.
  WriteBytes(cut, bytes.left(bytes.size() * 2 / 3));
  const QImage picture = OSLib::OpenAsPictureByCoreGraphics(cut);
  ASSERT_EQ(picture.size(), QSize(40, 30));
  EXPECT_EQ(NearestQuadrantColour(picture.pixel(5, 5)), kTopLeft);
}

}  // namespace
