/*
 * Writes small picture files into the test's home folder and opens each through
 * PictureViewerMng::OpenPicture, once per reader. The reader is picked by the shared setting
 * ShouldUseDefaultOpenAsPicture, so each loop sets it before opening. The same expectations then
 * hold for both readers: orientation applied, transparency kept, and a null picture rather than an
 * exception for input that cannot be opened.
 */
#include "picwindows/PictureViewerMng.h"

#include "PicwindowsTestSupport.h"
#include "osbridge/PictureFixtures.h"

#include <QFile>

#include <fstream>
#include <vector>

namespace PicwindowsTest {
namespace {

namespace PVS = PictureViewerSettings;
using PictureFixtures::NearestQuadrantColour;

class PictureViewerMngTest : public ModelFixture {
 protected:
  std::filesystem::path File(const char* name) const { return home_.Path() / name; }

  // The stream closes on return, so the bytes are on file before the caller uses the path; empty
  // bytes still create an empty file.
  std::filesystem::path WriteBytes(const char* name, const QByteArray& bytes) const {
    std::ofstream out(File(name), std::ios::binary);
    out.write(bytes.constData(), bytes.size());
    return File(name);
  }
  static QByteArray ReadBytes(const std::filesystem::path& file) {
    QFile in(QFile::decodeName(file.c_str()));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    return in.readAll();
  }
};

// Both readers turn a picture upright by its stored orientation.
TEST_F(PictureViewerMngTest, APictureTaggedAsTurnedOpensUpright) {
  const std::filesystem::path jpeg = File("turned.jpg");
  PictureFixtures::Write(jpeg, PictureFixtures::Quadrants(640, 480), "jpeg");
  PictureFixtures::SetExifTag(jpeg, "Exif.Image.Orientation", "6");

  for (const bool framework : {false, true}) {
    SCOPED_TRACE(framework ? "framework reader" : "upright reader");
    PVS::ShouldUseDefaultOpenAsPicture = framework;
    const QImage picture = PictureViewerMng::OpenPicture(jpeg);
    // Stops here on a wrong size, because y = 620 below lies outside an unturned picture 480 high.
    ASSERT_EQ(picture.size(), QSize(480, 640));
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    // Turned a quarter clockwise: the stored left half is on top.
    EXPECT_EQ(NearestQuadrantColour(picture.pixel(20, 20)), PictureFixtures::kBottomLeft);
    // A clockwise quarter turn moves stored (x, y) to (479 - y, x), so (460, 20) here comes from
    // stored (20, 19), in the top left quadrant.
    EXPECT_EQ(NearestQuadrantColour(picture.pixel(460, 20)), PictureFixtures::kTopLeft);
    EXPECT_EQ(NearestQuadrantColour(picture.pixel(460, 620)), PictureFixtures::kTopRight);
  }
}

// The viewer's picture is what its edits change and its saves write: either reader keeps its
// transparency.
TEST_F(PictureViewerMngTest, EitherReaderKeepsTransparency) {
  QImage half(8, 4, QImage::Format_ARGB32);
  // A QImage of a given size starts with uninitialised pixels, so the left half must be cleared
  // explicitly.
  half.fill(Qt::transparent);
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) half.setPixel(x, y, qRgba(200, 0, 0, 255));
  const std::filesystem::path png = File("half.png");
  PictureFixtures::Write(png, half, "png");

  for (const bool framework : {false, true}) {
    SCOPED_TRACE(framework ? "framework reader" : "upright reader");
    PVS::ShouldUseDefaultOpenAsPicture = framework;
    const QImage picture = PictureViewerMng::OpenPicture(png);
    ASSERT_EQ(picture.size(), QSize(8, 4));
    // Exact values can be compared since PNG is lossless and alpha is only 0 or 255, which
    // premultiplying does not round.
    EXPECT_EQ(picture.pixel(1, 1), qRgba(0, 0, 0, 0));
    EXPECT_EQ(picture.pixel(6, 2), qRgba(200, 0, 0, 255));
  }
}

TEST_F(PictureViewerMngTest, AFileNoReaderTakesOpensAsNoPicture) {
  const std::filesystem::path png = File("whole.png");
  PictureFixtures::Write(png, PictureFixtures::Quadrants(64, 48), "png");
  const QByteArray whole = ReadBytes(png);
  // The PSD header is given its length of 14, as a plain C string would end at its first NUL;
  // missing.png gets a path but no file.
  const std::vector<std::filesystem::path> files = {
      WriteBytes("layers.psd", QByteArray("8BPS\0\1\0\0\0\0\0\0\0\3", 14) + QByteArray(64, '\0')),
      WriteBytes("cut.png", whole.left(whole.size() / 2)),
      WriteBytes("empty.png", QByteArray()),
      WriteBytes("text.jpg", QByteArray("not a picture")),
      File("missing.png"),
      // Declares 40000 x 40000: beyond the decoding cap.
      WriteBytes("huge.png", PictureFixtures::PngDeclaring(40000, 40000)),
  };
  for (const bool framework : {false, true}) {
    PVS::ShouldUseDefaultOpenAsPicture = framework;
    for (const std::filesystem::path& file : files) {
      SCOPED_TRACE(file.filename().string() + (framework ? ", framework reader" : ", upright reader"));
      QImage picture;
      // A default QImage is already null, so a throw would slip past the null check alone.
      EXPECT_NO_THROW(picture = PictureViewerMng::OpenPicture(file));
      EXPECT_TRUE(picture.isNull());
    }
  }
}

}  // namespace
}  // namespace PicwindowsTest
