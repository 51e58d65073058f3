/*
 * Checks how a pattern picture of any size is built from up to nine numbered parts, laid out as
 * rows 1 2 3, 4 5 6 and 7 8 9. Each test writes a preference document and small PNG parts into a
 * temporary folder, loads the pattern from there and compares CreateImg with a picture computed
 * pixel by pixel. The corners fix the outer columns and rows, and the edges and the centre fill
 * what is left. Other tests cover background colours, versions, masks, part names that leave the
 * folder, and a plain picture used as a tile.
 */
#include "ThemeFixture.h"

#include "core/Exceptions.h"
#include "themes/ImagePatt.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace ThemeTest;

namespace {

// A part whose first column differs from the rest, so that tiling shows where each copy starts.
QImage Marked(int w, int h, const QColor& first, const QColor& rest) {
  QImage part = Flat(w, h, rest);
  for (int y = 0; y < h; ++y) part.setPixelColor(0, y, first);
  return part;
}

// Pictures compared pixel by pixel; the first difference is reported.
::testing::AssertionResult SamePixels(const QImage& got, const QImage& want) {
  // The sizes must agree before the loops, which read both pictures at the same coordinates.
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << "size " << got.width() << "x" << got.height();
  // One common format makes the raw pixel values comparable, whatever format the pattern code
  // paints in.
  const QImage a = got.convertToFormat(QImage::Format_ARGB32), b = want.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y))
        return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << std::hex << a.pixel(x, y)
                                             << " want " << b.pixel(x, y);
  return ::testing::AssertionSuccess();
}

// The expected picture: background, then each rule in order paints the pixels it claims.
QImage Expected(int w, int h, const QColor& background,
                const std::function<std::optional<QColor>(int x, int y)>& rule) {
  // The rule is asked once per pixel and its first matching branch decides. An empty result keeps
  // the background.
  QImage want = Flat(w, h, background);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (const auto color = rule(x, y)) want.setPixelColor(x, y, *color);
  return want;
}

// The upper end is excluded, so neighbouring spans such as 0..3 and 3..13 share no pixel.
bool In(int v, int from, int to) { return v >= from && v < to; }

class ImagePattTest : public ::testing::Test {
 protected:
  // Every call makes a new folder (p1, p2 and so on), so parts written for one case of a loop
  // cannot show up in the next one.
  fs::path Folder(const QStringList& lines, int version = 100) {
    const fs::path folder = dir_.Path() / ("p" + std::to_string(++count_));
    WriteText(folder / "patt.ppref", Document("Class:ImagePatt", lines, version));
    return folder;
  }
  static ImagePatt Load(const fs::path& folder) { return ImagePatt(folder / "patt.ppref"); }

  TestSupport::ScopedTempDir dir_;
  int count_ = 0;
};

TEST_F(ImagePattTest, TilesTheCentreAndEdgesWithCutRemainders) {
  // The method number is cut to a whole number: 1.9 counts as 1, which is tiling.
  const fs::path f = Folder({"ImgExtension=[png]", "ImgResizeMethodX=[1.9]", "ImgResizeMethodY=[1]"});
  const QColor c1 = Qt::darkRed, c3 = Qt::darkGreen, c7 = Qt::darkBlue, c9 = Qt::darkCyan;
  // Corners of 3 x 3 in a 16 x 12 picture leave a middle of 16 - 6 = 10 columns and 12 - 6 = 6
  // rows.
  for (auto [n, color] : {std::pair{1, c1}, {3, c3}, {7, c7}, {9, c9}})
    WritePng(f / (std::to_string(n) + ".png"), 3, 3, color);
  const QImage centre = Marked(4, 2, Qt::red, Qt::green);
  const QImage top = Marked(3, 3, Qt::blue, Qt::yellow);
  // The left edge repeats downwards, so a single cyan pixel at its top marks where each copy
  // starts: at y = 3 and y = 6.
  QImage left = Flat(3, 3, Qt::magenta);
  left.setPixelColor(0, 0, Qt::cyan);
  WritePng(f / "5.png", centre);
  WritePng(f / "2.png", top);
  WritePng(f / "4.png", left);
  const ImagePatt patt = Load(f);
  ASSERT_TRUE(patt.IsInited());
  EXPECT_EQ(patt.ImgResizeMethodX(), 1);

  // Middle column 3..13 (10 = 2 x 4 + 2), middle row 3..9 (6 = 3 x 2); no right or bottom edge.
  const QImage want = Expected(16, 12, Qt::white, [&](int x, int y) -> std::optional<QColor> {
    if (In(x, 0, 3) && In(y, 0, 3)) return c1;
    if (In(x, 13, 16) && In(y, 0, 3)) return c3;
    if (In(x, 0, 3) && In(y, 9, 12)) return c7;
    if (In(x, 13, 16) && In(y, 9, 12)) return c9;
    // Tiling counts from the start of the span and not from the picture's corner, hence x - 3. The
    // 10 columns take three copies of the 3-pixel top part and one column of a fourth.
    if (In(x, 3, 13) && In(y, 0, 3)) return top.pixelColor((x - 3) % 3, y);
    if (In(x, 0, 3) && In(y, 3, 9)) return left.pixelColor(x, (y - 3) % 3);
    if (In(x, 3, 13) && In(y, 3, 9)) return centre.pixelColor((x - 3) % 4, (y - 3) % 2);
    // Parts 6 and 8 were not written, so their places fall through to here and stay white.
    return std::nullopt;
  });
  EXPECT_TRUE(SamePixels(patt.CreateImg(16, 12), want));
}

TEST_F(ImagePattTest, CentresEdgesInTheirSpan) {
  // Method 2 places one unscaled copy in the middle of the span and leaves background on both
  // sides.
  const fs::path f = Folder({"ImgExtension=[png]", "ImgResizeMethodX=[2]", "ImgResizeMethodY=[2]",
                             "ColorBackground=[&c808080]"});
  for (int n : {1, 3, 7, 9}) WritePng(f / (std::to_string(n) + ".png"), 10, 10, Qt::black);
  // The corners leave the span 10..90, so this part starts at 10 + (80 - 20) / 2 = 40 and ends
  // before 60.
  WritePng(f / "2.png", 20, 5, Qt::red);
  WritePng(f / "8.png", 21, 4, Qt::green);  // (80 - 21) / 2 cut toward zero: 29
  WritePng(f / "4.png", 5, 4, Qt::blue);    // span 10..40: y = 10 + 13
  const QImage want = Expected(100, 50, QColor(0x80, 0x80, 0x80), [&](int x, int y) -> std::optional<QColor> {
    if ((x < 10 || x >= 90) && (y < 10 || y >= 40)) return QColor(Qt::black);
    if (In(x, 40, 60) && In(y, 0, 5)) return QColor(Qt::red);
    // The start is 10 + 29 = 39. The part is 4 pixels high and sits on the bottom border, from 50
    // - 4 = 46.
    if (In(x, 39, 60) && In(y, 46, 50)) return QColor(Qt::green);
    if (In(x, 0, 5) && In(y, 23, 27)) return QColor(Qt::blue);
    return std::nullopt;
  });
  EXPECT_TRUE(SamePixels(Load(f).CreateImg(100, 50), want));
}

TEST_F(ImagePattTest, StretchesEdgesAlongTheirSpanAtTheirOwnThickness) {
  // 0, numbers other than 1 and 2, and text that is no number all lead to stretching.
  for (const char* method : {"0", "3", "-1", "abc"}) {
    SCOPED_TRACE(method);
    const fs::path f = Folder({"ImgExtension=[png]", QStringLiteral("ImgResizeMethodX=[%1]").arg(method),
                               QStringLiteral("ImgResizeMethodY=[%1]").arg(method)});
    for (int n : {1, 3, 7, 9}) WritePng(f / (std::to_string(n) + ".png"), 2, 2, Qt::black);
    // Only the length follows the span: 3 x 1 becomes 16 x 1. The corners make the top row 2
    // pixels high, so y = 1 stays background between them. The flat colours keep any smoothing out
    // of the comparison.
    WritePng(f / "2.png", 3, 1, Qt::red);
    WritePng(f / "8.png", 7, 2, Qt::green);
    WritePng(f / "6.png", 1, 3, Qt::blue);
    const QImage want = Expected(20, 10, Qt::white, [&](int x, int y) -> std::optional<QColor> {
      if ((x < 2 || x >= 18) && (y < 2 || y >= 8)) return QColor(Qt::black);
      if (In(x, 2, 18) && y == 0) return QColor(Qt::red);
      if (In(x, 2, 18) && In(y, 8, 10)) return QColor(Qt::green);
      // The right part stays 1 pixel wide and lies against the outer border, at x = 19 and not at
      // the inner side of its column.
      if (x == 19 && In(y, 2, 8)) return QColor(Qt::blue);
      return std::nullopt;
    });
    EXPECT_TRUE(SamePixels(Load(f).CreateImg(20, 10), want));
  }
}

TEST_F(ImagePattTest, OnlyTheCornersSizeTheGrid) {
  // A 10-px top-right corner over a 20-px right column leaves a 10-px strip of background.
  const fs::path f = Folder({"ImgExtension=[png]", "ColorBackground=[18,52,86]"});
  // The wider corner sets the column: 60 - 20 = 40 is its left side. The smaller corner starts
  // there too and ends at 50, which leaves 50..60 bare. The rows come to 10 at the top and 20 at
  // the bottom, so part 6 stretches from 4 to 30 pixels.
  WritePng(f / "3.png", 10, 10, Qt::red);
  WritePng(f / "9.png", 20, 20, Qt::green);
  WritePng(f / "6.png", 20, 4, Qt::blue);
  const QColor background(0x12, 0x34, 0x56);
  const QImage want = Expected(60, 60, background, [&](int x, int y) -> std::optional<QColor> {
    if (In(x, 40, 50) && In(y, 0, 10)) return QColor(Qt::red);
    if (In(x, 40, 60) && In(y, 40, 60)) return QColor(Qt::green);
    if (In(x, 40, 60) && In(y, 10, 40)) return QColor(Qt::blue);
    return std::nullopt;
  });
  EXPECT_TRUE(SamePixels(Load(f).CreateImg(60, 60), want));
}

TEST_F(ImagePattTest, BackgroundColourForms) {
  struct Case {
    const char* line;
    QColor want;
  };
  // A colour is either decimal parts separated by commas or six hex digits after &c. Decimal parts
  // are limited to 0..255 and a missing one counts as 0, so 300,-5 becomes 255, 0, 0. Without the
  // line the background is white.
  const Case cases[] = {
      {"", Qt::white},
      {"ColorBackground=[&cFFFFFF]", Qt::white},
      {"ColorBackground=[255,128,0]", QColor(255, 128, 0)},
      {"ColorBackground=[&cFF8000]", QColor(255, 128, 0)},
      {"ColorBackground=[300,-5]", QColor(255, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ImagePatt patt = Load(Folder({c.line}));
    ASSERT_TRUE(patt.IsInited());  // no extension: no parts, background only
    EXPECT_EQ(patt.BGColor(), c.want);
    EXPECT_TRUE(SamePixels(patt.CreateImg(3, 2), Flat(3, 2, c.want)));
  }
  // Too few hex digits make the constructor throw, unlike a missing or foreign document, which
  // only leaves the pattern uninitialised.
  EXPECT_THROW(Load(Folder({"ColorBackground=[&c12]"})), OutOfBoundsException);
}

TEST_F(ImagePattTest, SizesBelowOnePixelGiveNoPicture) {
  const ImagePatt patt = Load(Folder({}));
  EXPECT_EQ(patt.CreateImg(1, 1).size(), QSize(1, 1));
  // A zero or negative side gives a null picture and no exception, so callers have to check for
  // it.
  EXPECT_TRUE(patt.CreateImg(0, 5).isNull());
  EXPECT_TRUE(patt.CreateImg(5, -1).isNull());
}

TEST_F(ImagePattTest, APlainPictureFileTilesOnBlack) {
  // Pictures open flattened onto white (the picture loader's rule), so the black background
  // stays covered; the tiling from the top-left corner shows.
  const QImage picture = Marked(2, 1, Qt::red, Qt::green);
  WritePng(dir_.Path() / "tile.png", picture);
  // The same constructor takes a picture in place of a preference document. The picture then acts
  // as the only part and the background turns black.
  const ImagePatt patt(dir_.Path() / "tile.png");
  ASSERT_TRUE(patt.IsInited());
  EXPECT_EQ(patt.BGColor(), QColor(Qt::black));
  EXPECT_EQ(patt.ImgResizeMethodX(), 0);
  // Two columns repeated over five give red at x = 0, 2 and 4, with the last copy cut in half.
  const QImage want = Expected(5, 2, Qt::black, [&](int x, int) -> std::optional<QColor> {
    return picture.pixelColor(x % 2, 0);
  });
  EXPECT_TRUE(SamePixels(patt.CreateImg(5, 2), want));
  EXPECT_FALSE(ImagePatt(dir_.Path() / "missing.png").IsInited());
}

TEST_F(ImagePattTest, CompatibilityVersionUpTo100) {
  // 100 is the highest version accepted. A !CompVersion line takes the place of the document's own
  // version in both directions: it can shut out a document of version 100 and admit one of version
  // 300.
  EXPECT_TRUE(Load(Folder({}, 100)).IsInited());
  EXPECT_FALSE(Load(Folder({}, 101)).IsInited());
  EXPECT_FALSE(Load(Folder({"!CompVersion=[101]"}, 100)).IsInited());
  EXPECT_TRUE(Load(Folder({"!CompVersion=[100]"}, 300)).IsInited());
  // Not a pattern document, or no document at all.
  const fs::path other = dir_.Path() / "other";
  WriteText(other / "patt.ppref", Document("Class:ImageTemplate", {}));
  EXPECT_FALSE(ImagePatt(other / "patt.ppref").IsInited());
  EXPECT_FALSE(ImagePatt(dir_.Path() / "none" / "patt.ppref").IsInited());
}

TEST_F(ImagePattTest, MasksSetThePartsAlphaWhereTheyCoverIt) {
  const fs::path f = Folder({"ImgExtension=[png]", "ColorBackground=[&c0000FF]"});
  // Without corners the centre spans the whole 4 x 4 picture, so part coordinates equal picture
  // coordinates.
  WritePng(f / "5.png", 4, 4, Qt::red);
  WritePng(f / "5Mask.png", 2, 2, QColor(128, 128, 128));  // alpha 255 - 128 = 127
  WritePng(f / "2Mask.png", 4, 4, Qt::white);              // no part 2: ignored
  const QImage got = Load(f).CreateImg(4, 4).convertToFormat(QImage::Format_ARGB32);
  const QRgb blended = got.pixel(0, 0);
  // Red at alpha 127 over blue gives red 127 and blue 255 - 127 = 128. The tolerance of 1 allows
  // for rounding in the blend.
  EXPECT_NEAR(qRed(blended), 127, 1);
  EXPECT_NEAR(qBlue(blended), 128, 1);
  EXPECT_EQ(qAlpha(blended), 255);
  // The mask is laid at the part's top left corner without scaling, so it covers x and y 0 and 1
  // only.
  EXPECT_EQ(got.pixel(1, 1), blended);
  EXPECT_EQ(got.pixel(2, 0), qRgb(255, 0, 0));  // outside the mask: the part's own opacity
  EXPECT_EQ(got.pixel(3, 3), qRgb(255, 0, 0));
}

TEST_F(ImagePattTest, NamesLeavingThePatternFolderFindNothing) {
  // "1." + "/../../x" would reach the file x beside the pattern folder.
  const fs::path f = Folder({"ImgExtension=[/../../x]"});
  // The folder "1." has to exist for the path through it to resolve. The check below proves that
  // the file can be reached that way, so an empty part means that the name was refused and not
  // that the file was missing.
  fs::create_directories(f / "1.");
  WritePng(dir_.Path() / "x", 2, 2, Qt::red);
  ASSERT_TRUE(fs::exists(f / "1./../../x"));
  const ImagePatt patt = Load(f);
  ASSERT_TRUE(patt.IsInited());
  for (int n = 1; n <= 9; ++n) EXPECT_TRUE(patt.Part(n).isNull());
}

}  // namespace
