/*
 * Checks how a template puts a picture into a square frame by means of a frame mask, frame colours
 * and a picture mask. The fixture writes these files and a preference document into a temporary
 * folder, and the tests read single pixels of the result. CreateImg returns a new square,
 * PlotImgInto paints through a painter, and DrawImgInto replaces a square inside an existing
 * picture. In both masks black lets the layer show and white hides it. The tests also cover the
 * placement methods, the loading rules and the scaling of the template files.
 */
#include "ThemeFixture.h"

#include "themes/ImageTemplate.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace ThemeTest;

namespace {

// 300 x 100: red, green and blue thirds.
QImage Bands() {
  // The three colours tell which part of the picture landed where, and the 3:1 shape makes
  // fitting, filling and stretching give different results.
  QImage picture = Flat(300, 100, Qt::red);
  QPainter g(&picture);
  g.fillRect(100, 0, 100, 100, Qt::green);
  g.fillRect(200, 0, 100, 100, Qt::blue);
  return picture;
}


class ImageTemplateTest : public ::testing::Test {
 protected:
  // A template folder: grey frame colours, the given frame and picture masks (black: opaque).
  fs::path Folder(const QStringList& extra, const QImage& frameMask, const QImage& pictureMask, int version = 100) {
    // Folders are numbered from t1 in each test, since every test gets a new fixture. LoadingRules
    // relies on that when it names t1.
    const fs::path folder = dir_.Path() / ("t" + std::to_string(++count_));
    QStringList lines = {"ImgFrameMask=[fm.png]", "ImgFrameRGB=[rgb.png]", "ImgPictureMask=[pm.png]"};
    lines << extra;
    WriteText(folder / "template.ppref", Document("Class:ImageTemplate", lines, version));
    WritePng(folder / "fm.png", frameMask);
    WritePng(folder / "rgb.png", 64, 64, Qt::gray);
    WritePng(folder / "pm.png", pictureMask);
    return folder;
  }
  fs::path Folder(const QStringList& extra, int version = 100) {
    // All-black masks hide nothing, so the placed picture and its blank area show over the whole
    // square.
    return Folder(extra, Flat(64, 64, Qt::black), Flat(64, 64, Qt::black), version);
  }
  static ImageTemplate Load(const fs::path& folder) { return ImageTemplate(folder / "template.ppref"); }

  TestSupport::ScopedTempDir dir_;
  int count_ = 0;
};

TEST_F(ImageTemplateTest, PlacesThePictureByClopMethod) {
  const QRgb white = qRgb(255, 255, 255), red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
  {
    SCOPED_TRACE("fit: 100 x 33.33 at (0, 33), blank above and below");
    // The scale is 100 / 300, so the height is 33.33 and the top (100 - 33.33) / 2 = 33.33, cut to
    // 33. The pixels at 32 and 66 lie just outside the picture, those at 33 and 65 just inside.
    const ImageTemplate t = Load(Folder({}));
    ASSERT_TRUE(t.IsInited());
    const QImage got = t.CreateImg(Bands(), 100);
    ASSERT_EQ(got.size(), QSize(100, 100));
    EXPECT_EQ(PixelAt(got, 50, 32), white);
    EXPECT_EQ(PixelAt(got, 10, 33), red);
    EXPECT_EQ(PixelAt(got, 50, 50), green);
    EXPECT_EQ(PixelAt(got, 90, 65), blue);
    EXPECT_EQ(PixelAt(got, 50, 66), white);
  }
  // The number is cut to a whole one, so 1.9 behaves as 1.
  for (const char* method : {"1", "1.9"}) {
    SCOPED_TRACE("fill: 300 x 100 at (-100, 0), the middle third shows");
    const QImage got = Load(Folder({QStringLiteral("ClopMethod=[%1]").arg(method)})).CreateImg(Bands(), 100);
    for (int x : {0, 50, 99}) EXPECT_EQ(PixelAt(got, x, 0), green) << x;
    EXPECT_EQ(PixelAt(got, 0, 99), green);
  }
  // Method 2 stretches the picture to the square without keeping its shape, so all three bands
  // show, each about 33 pixels wide. Larger numbers are limited to 2.
  for (const char* method : {"2", "7"}) {
    SCOPED_TRACE(method);
    const ImageTemplate t = Load(Folder({QStringLiteral("ClopMethod=[%1]").arg(method)}));
    EXPECT_EQ(t.ClopMethod(), 2);
    const QImage got = t.CreateImg(Bands(), 100);
    EXPECT_EQ(PixelAt(got, 10, 0), red);
    EXPECT_EQ(PixelAt(got, 50, 99), green);
    EXPECT_EQ(PixelAt(got, 90, 50), blue);
  }
  {
    SCOPED_TRACE("-1: the blank square covers the frame");
    // -1 is kept as a method of its own: the picture is not drawn, and only the white square
    // appears.
    const ImageTemplate t = Load(Folder({"ClopMethod=[-1]"}));
    EXPECT_EQ(t.ClopMethod(), -1);
    const QImage got = t.CreateImg(Bands(), 100);
    for (int x : {0, 50, 99}) EXPECT_EQ(PixelAt(got, x, x), white);
  }
  // Cutting goes toward zero, so -0.5 becomes 0 and not -1. Text that is no number also gives 0,
  // the fitting method.
  EXPECT_EQ(Load(Folder({"ClopMethod=[-0.5]"})).ClopMethod(), 0);
  EXPECT_EQ(Load(Folder({"ClopMethod=[abc]"})).ClopMethod(), 0);
}

TEST_F(ImageTemplateTest, MasksDecideWhereFramePictureAndTransparencyShow) {
  // Frame mask: left half opaque, right half transparent. Picture mask: top half shows.
  QImage frameMask = Flat(64, 64, Qt::white), pictureMask = Flat(64, 64, Qt::white);
  // The unnamed painter is gone at the end of the statement, so it has finished with the mask
  // before the mask is copied or saved.
  QPainter(&frameMask).fillRect(0, 0, 32, 64, Qt::black);
  QPainter(&pictureMask).fillRect(0, 0, 64, 32, Qt::black);
  const ImageTemplate t = Load(Folder({"ClopMethod=[2]"}, frameMask, pictureMask));
  const QImage red = Flat(10, 10, Qt::red);
  const QRgb grey = QColor(Qt::gray).rgb();

  // At 128 the 64-pixel masks double, so both borders move from 32 to 64. The probes at 10 and 100
  // lie well away from them.
  const QImage made = t.CreateImg(red, 128);
  EXPECT_EQ(PixelAt(made, 10, 10), qRgb(255, 0, 0));  // picture over the frame, opaque
  EXPECT_EQ(PixelAt(made, 10, 100), grey);             // frame colours under the picture mask's white
  EXPECT_EQ(qAlpha(PixelAt(made, 100, 10)), 0);        // the frame mask makes it transparent

  // Plotting lays frame and picture one after the other: the picture shows where the frame
  // mask is transparent, and what lay beneath shows where neither covers.
  QImage canvas = Flat(200, 200, Qt::blue);
  {
    // The inner block ends the painter before the canvas pixels are read.
    QPainter g(&canvas);
    t.PlotImgInto(red, g, 20, 30, 128);
    t.PlotImgInto(QImage(), g, 0, 0, 128);  // nothing, not even the frame
  }
  EXPECT_EQ(PixelAt(canvas, 20 + 10, 30 + 10), qRgb(255, 0, 0));
  // CreateImg is transparent at this same spot. Here the frame mask affects only the frame, so the
  // picture still shows.
  EXPECT_EQ(PixelAt(canvas, 20 + 100, 30 + 10), qRgb(255, 0, 0));
  EXPECT_EQ(PixelAt(canvas, 20 + 10, 30 + 100), grey);
  EXPECT_EQ(PixelAt(canvas, 20 + 100, 30 + 100), qRgb(0, 0, 255));
  EXPECT_EQ(PixelAt(canvas, 5, 5), qRgb(0, 0, 255));
}

TEST_F(ImageTemplateTest, DrawImgIntoChangesTheTargetOnlyInsideTheSquare) {
  QImage frameMask = Flat(64, 64, Qt::white);
  QPainter(&frameMask).fillRect(0, 0, 32, 64, Qt::black);
  const ImageTemplate t = Load(Folder({"ClopMethod=[2]"}, frameMask, Flat(64, 64, Qt::black)));
  // A half transparent target reveals two things: whether pixels outside the square keep their
  // alpha, and whether pixels inside are replaced instead of blended.
  const QColor translucent = QColor::fromRgba(qRgba(0, 0, 255, 128));
  QImage target = Flat(50, 50, translucent);
  t.DrawImgInto(Flat(4, 4, Qt::red), target, 10, 10, 20);
  // A null picture must leave the target as it was. The outside check at 0,0 would notice a frame
  // drawn by this call.
  t.DrawImgInto(QImage(), target, 0, 0, 20);
  const QImage got = target.convertToFormat(QImage::Format_ARGB32);
  const QRgb outside = translucent.rgba();
  // The square covers 10..30 with the end excluded, so 9 and 30 are the nearest pixels outside it
  // on each side.
  for (auto [x, y] : {std::pair{9, 15}, {30, 15}, {15, 9}, {15, 30}, {0, 0}, {49, 49}})
    EXPECT_EQ(got.pixel(x, y), outside) << x << "," << y;
  // The frame mask's border falls at 10 + 20 / 2 = 20, which puts x = 12 in the opaque half and x
  // = 27 in the transparent one.
  EXPECT_EQ(got.pixel(12, 12), qRgb(255, 0, 0));  // opaque part of the frame mask
  EXPECT_EQ(qAlpha(got.pixel(27, 12)), 0);         // transparent part replaces the old alpha
  // Edge on the target's border: cut, no failure.
  t.DrawImgInto(Flat(4, 4, Qt::red), target, 40, 40, 20);
  EXPECT_EQ(target.convertToFormat(QImage::Format_ARGB32).pixel(45, 45), qRgb(255, 0, 0));
}

TEST_F(ImageTemplateTest, LoadingRules) {
  // Templates are accepted up to version 101, one higher than patterns. A !CompVersion line again
  // overrides the document's version, here 1.
  EXPECT_TRUE(Load(Folder({}, 101)).IsInited());
  EXPECT_FALSE(Load(Folder({}, 102)).IsInited());
  EXPECT_FALSE(Load(Folder({"!CompVersion=[102]"}, 1)).IsInited());

  // All three files are required. A missing line and a missing file both leave the template
  // uninitialised, without an exception.
  const fs::path noMask = Folder({});
  WriteText(noMask / "template.ppref",
            Document("Class:ImageTemplate", {"ImgFrameMask=[fm.png]", "ImgFrameRGB=[rgb.png]"}));
  EXPECT_FALSE(Load(noMask).IsInited());
  const fs::path missing = Folder({});
  fs::remove(missing / "pm.png");
  EXPECT_FALSE(Load(missing).IsInited());
  const fs::path escaping = Folder({});
  // The first folder made in this test is t1 and it does hold a pm.png, so the template is refused
  // because the name leaves its own folder and not because the file is absent.
  WriteText(escaping / "template.ppref", Document("Class:ImageTemplate", {"ImgFrameMask=[fm.png]",
                                                                          "ImgFrameRGB=[rgb.png]",
                                                                          "ImgPictureMask=[../t1/pm.png]"}));
  EXPECT_FALSE(Load(escaping).IsInited());
  const fs::path wrongName = Folder({});
  WriteText(wrongName / "template.ppref", Document("Class:ImagePatt", {"ImgFrameMask=[fm.png]"}));
  EXPECT_FALSE(Load(wrongName).IsInited());

  const ImageTemplate t = Load(Folder({}));
  // A null picture gives a null result, even from a template that loaded well.
  EXPECT_TRUE(t.CreateImg(QImage(), 50).isNull());
}

TEST_F(ImageTemplateTest, TemplatePicturesScaleToTheSquare) {
  // A 64 x 64 frame mask whose left quarter is opaque, used at 128: 32 opaque columns.
  QImage frameMask = Flat(64, 64, Qt::white);
  QPainter(&frameMask).fillRect(0, 0, 16, 64, Qt::black);
  const ImageTemplate t = Load(Folder({}, frameMask, Flat(64, 64, Qt::black)));
  const QImage got = t.CreateImg(Flat(8, 8, Qt::red), 128);
  // The probes keep 2 pixels away from the border at 32, where scaling may smooth the mask.
  EXPECT_EQ(qAlpha(PixelAt(got, 30, 64)), 255);
  EXPECT_EQ(qAlpha(PixelAt(got, 34, 64)), 0);
  // Sizes are cached per size; another size gives its own scaling.
  EXPECT_EQ(qAlpha(PixelAt(t.CreateImg(Flat(8, 8, Qt::red), 32), 6, 16)), 255);
  // At 32 the mask is halved, which moves the border from 16 to 8. This second call at the same
  // size must agree with the first, and neither may use the mask scaled for 128.
  EXPECT_EQ(qAlpha(PixelAt(t.CreateImg(Flat(8, 8, Qt::red), 32), 10, 16)), 0);
}

}  // namespace
