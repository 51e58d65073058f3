// Previews: below scale 1 the sources are reduced once and lengths and positions scaled; from 1
// up the output is scaled.
#include "Fixtures.h"

#include <gtest/gtest.h>

namespace {

using FxFixtures::Settings;

// Uses one context throughout, because the reduced source and its counter live there. Repeats at
// 0.25 must reuse the first reduction and give equal pixels; 0.5 needs a reduction of its own.
TEST(FxScaledRenderTest, ThreeRendersReduceTheSourceOnceAndANewScaleOnceMore) {
  const fx::Image input = fx::Image::FromPicture(FxFixtures::Picture(200, 120, true));
  const fx::Image sepia = FxFixtures::Apply(QStringLiteral("CISepiaTone"), input, {});
  fx::Context context;
  QImage first;
  for (int i = 0; i < 3; ++i) {
    const QImage preview = context.RenderScaled(sepia, QRectF(0, 0, 50, 30), 0.25);
    if (i == 0) first = preview;
    EXPECT_EQ(preview, first);
  }
  EXPECT_EQ(context.Reductions(), 1);
  context.RenderScaled(sepia, QRectF(0, 0, 100, 60), 0.5);
  EXPECT_EQ(context.Reductions(), 2);
}

// Compares two orders of work: filtering at full size and then reducing, against reducing the
// source and then filtering. They round at different steps, so the mean is bounded instead of
// asking for equal pixels.
TEST(FxScaledRenderTest, AReducedPreviewMatchesTheFullRenderReduced) {
  const QImage picture = FxFixtures::Picture(400, 300, false);
  const fx::Image input = fx::Image::FromPicture(picture);
  const fx::Image out =
      FxFixtures::Apply(QStringLiteral("CIHueAdjust"), FxFixtures::Apply(QStringLiteral("CISepiaTone"), input, {}),
                        {{QStringLiteral("inputAngle"), 1.0}});
  fx::Context context;
  const QImage full = context.Render(out, QRectF(0, 0, 400, 300));
  const QImage reduced = context.Render(fx::ReduceByArea(fx::Image::FromPicture(full), 0.25), QRectF(0, 0, 100, 75));
  const QImage preview = context.RenderScaled(out, QRectF(0, 0, 100, 75), 0.25);
  const FxFixtures::Difference d = FxFixtures::Compare(preview, reduced);
  EXPECT_LE(d.mean, 1.0);
}

TEST(FxScaledRenderTest, ReductionAveragesAreasAndCoversPartialPixels) {
  QImage picture(6, 2, QImage::Format_ARGB32_Premultiplied);
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 2; ++y) picture.setPixel(x, y, x < 4 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  // At 0.25 the first output pixel covers columns 0-3 (white), the second 4-5 (black) and only
  // half an output pixel: half covered, so half transparent.
  const fx::Image reduced = fx::ReduceByArea(fx::Image::FromPicture(picture), 0.25);
  // At 0.25 the 6 by 2 picture becomes 1.5 by 0.5, which touches 2 by 1 output pixels.
  const QImage r = fx::Context().Render(reduced, QRectF(0, 0, 2, 1));
  ASSERT_EQ(r.size(), QSize(2, 1));
  EXPECT_EQ(qAlpha(r.pixel(0, 0)), 255 / 2 + 1);  // half the rows: the picture is 2 high
  // The stored red is premultiplied by the half coverage; dividing the alpha out again must give
  // full white, so coverage may change alpha but not darken the colour.
  EXPECT_EQ(qRed(qUnpremultiply(r.pixel(0, 0))), 255);
  EXPECT_EQ(qRed(r.pixel(1, 0)), 0);
  // Two columns by two rows fill 4 of the 16 source pixels under this output pixel: 255 / 4 =
  // 63.75, rounded to 64.
  EXPECT_EQ(qAlpha(r.pixel(1, 0)), 64);
}

// Moves a white band with a transform given in full-size pixels and looks for it in a preview. The
// shift of 40 has to act as 10 at scale 0.25, or the band would fall outside columns 10 and 11.
TEST(FxScaledRenderTest, PositionsScaleWithThePreviewAndTheFilterKeepsItsValues) {
  QImage picture(80, 40, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::black);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 8; ++x) picture.setPixel(x, y, qRgb(255, 255, 255));
  const fx::Image input = fx::Image::FromPicture(picture);
  const QTransform shift = QTransform::fromTranslate(40, 0);
  fx::Filter filter = FxFixtures::Configured(QStringLiteral("CIAffineTransform"), input,
                                             {{QStringLiteral("inputTransform"), shift}});
  fx::Context context;
  // The rect is in preview pixels: 30 by 10 stands for 120 by 40 at full size, the 80 columns of
  // the picture plus the shift of 40.
  const QImage preview = context.RenderScaled(filter.OutputImage(), QRectF(0, 0, 30, 10), 0.25);
  // The white band, 8 wide at x 40 in full size, is 2 wide at x 10 in the preview.
  EXPECT_EQ(qRed(preview.pixel(9, 5)), 0);
  EXPECT_EQ(qRed(preview.pixel(10, 5)), 255);
  EXPECT_EQ(qRed(preview.pixel(11, 5)), 255);
  EXPECT_EQ(qRed(preview.pixel(12, 5)), 0);
  // Scaling must not be written back to the filter: a caller that reads the transform after a
  // preview still finds the shift of 40.
  EXPECT_EQ(filter.GetValue(QStringLiteral("inputTransform")).ToTransform(), shift);
}

// Scale 1 has to equal the plain render and scale 2 the same output passed through a doubling
// transform, pixel for pixel. The count of 0 shows that neither reduced a source.
TEST(FxScaledRenderTest, FromScaleOneUpTheOutputIsScaled) {
  const fx::Image input = fx::Image::FromPicture(FxFixtures::Picture(50, 40, false));
  const fx::Image sepia = FxFixtures::Apply(QStringLiteral("CISepiaTone"), input, {});
  fx::Context context;
  const QRectF rect(0, 0, 100, 80);
  EXPECT_EQ(context.RenderScaled(sepia, rect, 1), context.Render(sepia, rect));
  const fx::Image doubled =
      FxFixtures::Apply(QStringLiteral("CIAffineTransform"), sepia, {{QStringLiteral("inputTransform"), QTransform::fromScale(2, 2)}});
  EXPECT_EQ(context.RenderScaled(sepia, rect, 2), context.Render(doubled, rect));
  EXPECT_EQ(context.Reductions(), 0);
}

// Checks a length instead of a position: for the preview to match, a radius of 8 at full size has
// to act as 2 at scale 0.25.
TEST(FxScaledRenderTest, AGaussianPreviewIsCloseToTheReducedFullRender) {
  if (!fx::FindFilter(QStringLiteral("CIGaussianBlur"))) GTEST_SKIP() << "CIGaussianBlur is not registered";
  const fx::Image input = fx::Image::FromPicture(FxFixtures::Picture(640, 480, true));
  fx::Filter blur = FxFixtures::Configured(QStringLiteral("CIGaussianBlur"), input, {{QStringLiteral("inputRadius"), 8.0}});
  fx::Context context;
  const QImage full = context.Render(blur.OutputImage(), QRectF(0, 0, 640, 480));
  const QImage reduced = context.Render(fx::ReduceByArea(fx::Image::FromPicture(full), 0.25), QRectF(0, 0, 160, 120));
  const QImage preview = context.RenderScaled(blur.OutputImage(), QRectF(0, 0, 160, 120), 0.25);
  EXPECT_LE(FxFixtures::Compare(preview, reduced).mean, 2.0);
  // The filter still reports the full-size radius, so the scaled length was used for the render
  // alone.
  EXPECT_EQ(blur.GetValue(QStringLiteral("inputRadius")).ToDouble(), 8.0);
}

}  // namespace
