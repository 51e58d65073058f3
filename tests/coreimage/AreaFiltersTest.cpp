// The area, warp and graph filters' own promises beyond the golden pictures: where blurs put
// their pixels and extents, what flat pictures become, the direction of the streaks in the
// picture's y-down rows, and the patterns that cover the plane.
#include "Fixtures.h"
#include "coreimage/filters/SeedGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

namespace {

using FxFixtures::Settings;

QImage Filled(int width, int height, QRgb colour) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  picture.fill(colour);
  return picture;
}

// Renders the filter over the input picture's own rectangle.
QImage Rendered(const QString& name, const QImage& picture, const Settings& settings) {
  const fx::Image output = FxFixtures::Apply(name, fx::Image::FromPicture(picture), settings);
  return fx::Context().Render(output, QRectF(picture.rect()));
}

int Brightness(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p); }

// The largest difference of a channel between two pixels.
int Farthest(QRgb p, QRgb q) {
  return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                   std::abs(qAlpha(p) - qAlpha(q))});
}

TEST(FxBlurTest, GaussianGrowsByThreeSigmaAndKeepsALonePixelInPlace) {
  QImage picture = Filled(640, 480, qRgb(0, 0, 0));
  picture.setPixel(123, 321, qRgb(255, 255, 255));
  const fx::Image blurred = FxFixtures::Apply("CIGaussianBlur", fx::Image::FromPicture(picture), {{"inputRadius", 10.0}});
  EXPECT_EQ(blurred.extent(), QRectF(-30, -30, 700, 540));
  const QImage out = fx::Context().Render(blurred, QRectF(picture.rect()));
  // Where the light went: its centre of weight and its brightest pixel.
  double sum = 0, sx = 0, sy = 0;
  int brightest = 0;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const int b = Brightness(out.pixel(x, y));
      sum += b, sx += b * x, sy += b * y;
      brightest = std::max(brightest, b);
    }
  EXPECT_NEAR(sx / sum, 123, 0.01);
  EXPECT_NEAR(sy / sum, 321, 0.01);
  EXPECT_EQ(Brightness(out.pixel(123, 321)), brightest);
  // The light spreads evenly: the same at equal distances on either side.
  EXPECT_EQ(out.pixel(118, 321), out.pixel(128, 321));
  EXPECT_EQ(out.pixel(123, 316), out.pixel(123, 326));
  EXPECT_GT(Brightness(out.pixel(128, 321)), 0);
  // Outside the picture is transparent, so the corner fades to part-transparent.
  const int cornerAlpha = qAlpha(out.pixel(0, 0));
  EXPECT_GT(cornerAlpha, 0);
  EXPECT_LT(cornerAlpha, 255);
  EXPECT_EQ(qAlpha(out.pixel(320, 240)), 255);
}

TEST(FxBlurTest, AFlatOpaquePictureStaysFlatAwayFromTheBorder) {
  const QRgb colour = qRgb(180, 90, 40);
  const QImage picture = Filled(200, 150, colour);
  const QPointF centre(100, 75);
  struct Case {
    const char* filter;
    Settings settings;
    int border;  // how far the picture's edge reaches in
  };
  const Case cases[] = {
      {"CIGaussianBlur", {}, 30},
      {"CIUnsharpMask", {{"inputRadius", 4.0}, {"inputIntensity", 1.0}}, 12},
      {"CINoiseReduction", {{"inputNoiseLevel", 0.05}, {"inputSharpness", 2.0}}, 0},
      {"CIMotionBlur", {{"inputAngle", 0.5}}, 21},
      {"CIZoomBlur", {{"inputCenter", centre}, {"inputAmount", 40.0}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    const QImage out = Rendered(c.filter, picture, c.settings);
    int largest = 0;
    for (int y = c.border; y < out.height() - c.border; ++y)
      for (int x = c.border; x < out.width() - c.border; ++x) {
        largest = std::max(largest, Farthest(out.pixel(x, y), colour));
      }
    EXPECT_LE(largest, 1);
  }
  // Edges of a flat picture: black and opaque, up to its border.
  const QImage edges = Rendered("CIEdges", picture, {{"inputIntensity", 10.0}});
  for (int y = 0; y < edges.height(); ++y)
    for (int x = 0; x < edges.width(); ++x) ASSERT_EQ(edges.pixel(x, y), qRgb(0, 0, 0)) << x << ", " << y;
}

TEST(FxBlurTest, MotionBlurStreaksAlongItsAngleInPictureRows) {
  QImage picture = Filled(101, 101, qRgb(0, 0, 0));
  picture.setPixel(50, 50, qRgb(255, 255, 255));
  struct Case {
    double angle;
    QPoint along, across;  // a step along the streak and one across it, in picture pixels
  };
  const Case cases[] = {{0, {1, 0}, {0, 1}}, {std::numbers::pi / 2, {0, 1}, {1, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    const QImage out = Rendered("CIMotionBlur", picture, {{"inputRadius", 10.0}, {"inputAngle", c.angle}});
    for (int k = -10; k <= 10; ++k) EXPECT_GT(Brightness(out.pixel(QPoint(50, 50) + k * c.along)), 0) << k;
    EXPECT_EQ(Brightness(out.pixel(QPoint(50, 50) + 12 * c.along)), 0);
    EXPECT_EQ(Brightness(out.pixel(QPoint(50, 50) + 2 * c.across)), 0);
  }
}

TEST(FxBlurTest, ZoomBlurKeepsTheRowThroughItsCentreSharp) {
  // Horizontal stripes three rows high, rows 3h/4 - 1 .. 3h/4 + 1 one of them.
  const int w = 160, h = 120;
  QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    const QRgb colour = ((y + 1) / 3) % 2 ? qRgb(230, 200, 20) : qRgb(20, 40, 160);
    for (int x = 0; x < w; ++x) picture.setPixel(x, y, colour);
  }
  // The centre (w/2, h/4) is in y-up coordinates: picture row 3h/4.
  const QImage out = Rendered("CIZoomBlur", picture, {{"inputCenter", QPointF(w / 2.0, h / 4.0)}, {"inputAmount", 30.0}});
  const auto rowDifference = [&](int row) {
    int largest = 0;
    for (int x = 0; x < w; ++x) largest = std::max(largest, Farthest(out.pixel(x, row), picture.pixel(x, row)));
    return largest;
  };
  EXPECT_LE(rowDifference(3 * h / 4), 1);
  EXPECT_GT(rowDifference(h / 4), 60);
}

TEST(FxPatternTest, PixellateCrystallizeKaleidoscopeAndTriangleTileCoverThePlane) {
  const fx::Image input = fx::Image::FromPicture(FxFixtures::Picture(64, 48, true));
  for (const char* name : {"CIPixellate", "CICrystallize", "CIKaleidoscope", "CITriangleTile"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(FxFixtures::Apply(name, input, {}).IsInfinite());
  }
  EXPECT_EQ(FxFixtures::Apply("CIPointillize", input, {}).extent(), QRectF(0, 0, 64, 48));
}

TEST(FxPatternTest, PixellateMakesFlatSquaresOnAGridThroughItsCentre) {
  const QImage picture = FxFixtures::Picture(96, 80, true);
  const int scale = 8;
  const QPointF centre(37, 21);  // y up: picture rows are 79 - y
  const QImage out = Rendered("CIPixellate", picture, {{"inputScale", double(scale)}, {"inputCenter", centre}});
  const auto block = [&](int x, int row) {
    const int y = picture.height() - 1 - row;
    return QPoint(int(std::floor((x - centre.x()) / scale)), int(std::floor((y - centre.y()) / scale)));
  };
  int boundariesSeen = 0;
  for (int row = 0; row < out.height(); ++row)
    for (int x = 0; x < out.width(); ++x) {
      if (x + 1 < out.width() && block(x, row) == block(x + 1, row)) {
        ASSERT_EQ(out.pixel(x, row), out.pixel(x + 1, row)) << x << ", " << row;
      } else if (x + 1 < out.width() && out.pixel(x, row) != out.pixel(x + 1, row)) {
        ++boundariesSeen;
      }
      if (row + 1 < out.height() && block(x, row) == block(x, row + 1)) {
        ASSERT_EQ(out.pixel(x, row), out.pixel(x, row + 1)) << x << ", " << row;
      }
    }
  // The gradient makes neighbouring squares differ: the grid lines are where the squares change.
  EXPECT_GT(boundariesSeen, out.height() * 9);
}

TEST(FxPatternTest, CrystallizeCellsAreFlatAndTheirSeedsFixedByTheCellAlone) {
  const QImage picture = FxFixtures::Picture(120, 100, true);
  const double radius = 15;
  const QImage out = Rendered("CICrystallize", picture, {{"inputRadius", radius}, {"inputCenter", QPointF(7, 9)}});
  // One flat colour per cell: no more colours than cells that can reach the picture.
  std::set<QRgb> colours;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) colours.insert(out.pixel(x, y));
  const int cells = int((120 / radius + 4) * (100 / radius + 4));
  EXPECT_LE(int(colours.size()), cells);
  EXPECT_GE(int(colours.size()), int(120 / radius * 100 / radius) / 2);
  // A grid over any region finds, for each point, the nearest of all seeds.
  const fx::SeedGrid grid(QRect(-50, 30, 70, 40), radius, QPointF(7, 9));
  for (int i = 0; i < 300; ++i) {
    const QPointF p(-50 + (i * 37) % 70 + 0.25, 30 + (i * 11) % 40 + 0.75);
    double found = 0;
    const QPointF seed = grid.Nearest(p, &found);
    double nearest = INFINITY;
    for (int j = -10; j <= 10; ++j)
      for (int k = -10; k <= 10; ++k) {
        const QPointF s = fx::SeedGrid::Seed(k, j, radius, QPointF(7, 9));
        nearest = std::min(nearest, std::hypot(s.x() - p.x(), s.y() - p.y()));
      }
    EXPECT_DOUBLE_EQ(std::sqrt(found), nearest);
    EXPECT_DOUBLE_EQ(std::hypot(seed.x() - p.x(), seed.y() - p.y()), nearest);
  }
}

TEST(FxPatternTest, KaleidoscopeRepeatsCountTimesAroundItsCentre) {
  const QImage picture = FxFixtures::Picture(64, 48, true);
  const fx::Image input = fx::Image::FromPicture(picture);
  // A centre on a pixel corner: quarter and half turns map pixels onto pixels.
  const QPointF c(30, 20);
  const QRect square(10, 0, 40, 40);
  for (const int count : {2, 4}) {
    SCOPED_TRACE(count);
    const fx::Image out = FxFixtures::Apply("CIKaleidoscope", input,
                                            {{"inputCount", double(count)}, {"inputCenter", c}, {"inputAngle", 0.3}});
    const QImage shown = fx::Context().Render(out, QRectF(square));
    // The pixel at engine (x, y) of the square, whose top row is its highest.
    const auto at = [&](int x, int y) { return shown.pixel(x - square.x(), square.bottom() - y); };
    int different = 0;
    for (int y = square.y(); y <= square.bottom(); ++y)
      for (int x = square.x(); x <= square.right(); ++x) {
        // (x + 0.5, y + 0.5) turned by 360°/count about c
        const double dx = x + 0.5 - c.x(), dy = y + 0.5 - c.y();
        const int tx = count == 2 ? int(std::floor(c.x() - dx)) : int(std::floor(c.x() - dy));
        const int ty = count == 2 ? int(std::floor(c.y() - dy)) : int(std::floor(c.y() + dx));
        if (!square.contains(tx, ty)) continue;
        if (Farthest(at(x, y), at(tx, ty)) > 1) ++different;
      }
    EXPECT_EQ(different, 0);
  }
  // Four repetitions are not eight.
  const auto shown = [&](double count) {
    return fx::Context().Render(FxFixtures::Apply("CIKaleidoscope", input, {{"inputCount", count}, {"inputCenter", c}}),
                                QRectF(square));
  };
  EXPECT_GT(FxFixtures::Compare(shown(4), shown(8)).mean, 5);
}

TEST(FxPatternTest, TriangleTileRepeatsEveryThreeWidthsAlongItsAngle) {
  const QImage picture = FxFixtures::Picture(64, 48, true);
  const fx::Image out = FxFixtures::Apply("CITriangleTile", fx::Image::FromPicture(picture),
                                          {{"inputCenter", QPointF(30, 20)}, {"inputWidth", 16.0}, {"inputAngle", 0.0}});
  const QImage shown = fx::Context().Render(out, QRectF(-40, -30, 150, 100));
  int changes = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x + 48 < shown.width(); ++x) {
      ASSERT_EQ(shown.pixel(x, y), shown.pixel(x + 48, y)) << x << ", " << y;
      if (x > 0 && shown.pixel(x, y) != shown.pixel(x - 1, y)) ++changes;
    }
  EXPECT_GT(changes, 1000);
}

}  // namespace
