// Run by the picview_sf2 entry with QT_SCALE_FACTOR=2: the view's real device scale is 2.
#include "picview/MivoImgView.h"
#include "PicviewTestSupport.h"

#include "core/InputState.h"
#include "support/LoggedRows.h"

#include <gtest/gtest.h>

namespace {

using PicviewTest::Filled;

// The view is 200 x 150 points and renders to 400 x 300 device pixels, so a point (x, y) is
// checked at pixel (2x, 2y). The fake input is declared before the view and so outlives it.
class MivoImgViewSf2 : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(200, 150);
    // The binary run whole comes here at device scale 1: these cases are the picview_sf2 entry's.
    if (qEnvironmentVariable("QT_SCALE_FACTOR") != QStringLiteral("2"))
      GTEST_SKIP() << "needs QT_SCALE_FACTOR=2 (ctest runs these as picview_sf2)";
    // A fatal failure in SetUp keeps the case body from running, so no pixel is compared at a
    // wrong scale.
    ASSERT_EQ(view.devicePixelRatioF(), 2.0);
  }
  QImage Render() {
    QImage out(400, 300, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(2.0);
    out.fill(Qt::magenta);
    view.render(&out);
    return out;
  }

  ScopedFakeInput input;
  MivoImgView view;
};

TEST_F(MivoImgViewSf2, CacheIsBuiltUpToTwoDevicePixelsPerPicturePixel) {
  TestSupport::LoggedRows log;
  view.SetImage(Filled(50, 40, Qt::blue));
  EXPECT_DOUBLE_EQ(view.ResizeActualScale(), 2.0);
  EXPECT_EQ(view.ResizedImageSize(), QSize(100, 80));
  EXPECT_EQ(log.Take(), QStringList{"MivoImgView|Resized"});
  // Drawn at 50 x 40 points, centred: points 75 .. 124 across, 55 .. 94 down.
  const QImage out = Render();
  EXPECT_EQ(out.pixel(2 * 75, 2 * 55), qRgb(0, 0, 255));
  EXPECT_EQ(out.pixel(2 * 125 - 1, 2 * 95 - 1), qRgb(0, 0, 255));
  EXPECT_EQ(out.pixel(2 * 125, 2 * 95), qRgb(128, 128, 128));
  EXPECT_EQ(out.pixel(2 * 75 - 1, 2 * 55), qRgb(128, 128, 128));

  // 1.01 x 2 is 2.02 device pixels per picture pixel, just past the limit: the paint leaves no
  // cache and logs no row.
  view.SetResizeScale(1.01);
  Render();
  EXPECT_FALSE(view.HasResizedImage());
  EXPECT_TRUE(log.Take().isEmpty());
}

// 50 x 0.001 x 2 is 0.1 and 40 x 0.001 x 2 is 0.08 device pixels; each side is raised to 1.
TEST_F(MivoImgViewSf2, PictureBelowOneDevicePixelGetsAOnePixelCache) {
  view.SetImage(Filled(50, 40, Qt::blue));
  view.SetResizeScale(0.001);
  Render();
  EXPECT_EQ(view.ResizedImageSize(), QSize(1, 1));
}

TEST_F(MivoImgViewSf2, NoCacheWhileAButtonIsHeldButAnImageWriteBuildsAtOnce) {
  view.SetImage(Filled(50, 40, Qt::blue));
  view.SetResizeScale(0.5);
  input->Press(Qt::RightButton);
  const QImage out = Render();
  EXPECT_FALSE(view.HasResizedImage());
  // Drawn scaled from the picture meanwhile: 25 x 20 points centred.
  EXPECT_EQ(out.pixel(2 * 100, 2 * 75), qRgb(0, 0, 255));
  // The picture starts at 87.5 points, device column 175, so column 172 is still background.
  EXPECT_EQ(out.pixel(2 * 87 - 2, 2 * 75), qRgb(128, 128, 128));
  // The button is still down and the scale still 0.5: 60 x 0.5 x 2 gives 60 across.
  view.SetImage(Filled(60, 40, Qt::green));
  EXPECT_EQ(view.ResizedImageSize(), QSize(60, 40));
  input->Release(Qt::RightButton);
  view.SetResizeScale(1.0);
  Render();
  EXPECT_EQ(view.ResizedImageSize(), QSize(120, 80));
}

}  // namespace
