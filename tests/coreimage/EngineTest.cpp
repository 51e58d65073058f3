// The engine's contract: the registry and tables, parameter checks, pixels, rendering, the
// kernel kinds and cancelling.
#include "Fixtures.h"
#include "coreimage/Kernels.h"
#include "coreimage/ThreadPool.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "support/LoggedRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <thread>

namespace {

using FxFixtures::Settings;

// Pins the complete set of names, so adding or removing a filter has to be matched here. For an
// unknown name Make throws, while Parameters answers with an empty list.
TEST(FxRegistryTest, HoldsTheFilterNamesAndRefusesOthers) {
  const QStringList expected = {"CIAffineTransform", "CIBloom", "CIColorControls", "CIColorPosterize", "CICrystallize",
                                "CIDissolveTransition", "CIEdgeWork", "CIEdges", "CIExposureAdjust", "CIFlashTransition",
                                "CIGammaAdjust", "CIGaussianBlur", "CIGloom", "CIHueAdjust", "CIKaleidoscope",
                                "CIModTransition", "CIMotionBlur", "CINoiseReduction", "CIPageCurlTransition",
                                "CIPixellate", "CIPointillize", "CISepiaTone", "CITriangleTile", "CIUnsharpMask",
                                "CIZoomBlur"};
  QStringList names = fx::Filter::Names();
  // The registry's own order is not part of the contract. The expected list must follow QString's
  // case-sensitive order, which places CIEdgeWork before CIEdges because W sorts ahead of s.
  names.sort();
  EXPECT_EQ(names, expected);
  EXPECT_THROW(fx::Filter::Make(QStringLiteral("CINope")), KeyNotFoundException);
  EXPECT_TRUE(fx::Filter::Parameters(QStringLiteral("CINope")).empty());
}

// Walks through the parameter tables of all filters, so a new filter is covered without any change
// here.
TEST(FxRegistryTest, DefaultsLieInsideTheRangesAndSetDefaultsRestoresThem) {
  for (const QString& name : fx::Filter::Names()) {
    SCOPED_TRACE(name.toStdString());
    fx::Filter filter = fx::Filter::Make(name);
    for (const fx::ParamInfo& desc : filter.Parameters()) {
      // The length is passed along because the key is taken as data and size, which does not
      // promise a terminating zero.
      const QString key = QString::fromUtf8(desc.key.data(), qsizetype(desc.key.size()));
      SCOPED_TRACE(key.toStdString());
      EXPECT_TRUE(desc.key == "inputImage" || desc.key == "inputTargetImage" || desc.kind != fx::Kind::Image)
          << "an image row besides the input and a transition's target";
      // The checks below use a range and a single default number, so rows of the other kinds stop
      // here, after the image check.
      if (desc.kind != fx::Kind::Double) continue;
      EXPECT_LE(desc.minimum, desc.maximum);
      EXPECT_GE(desc.def[0], desc.minimum);
      EXPECT_LE(desc.def[0], desc.maximum);
      // Not every number has a value at which the filter changes nothing; where one is given, it
      // has to be reachable within the range.
      if (desc.identity) {
        EXPECT_GE(*desc.identity, desc.minimum);
        EXPECT_LE(*desc.identity, desc.maximum);
      }
      EXPECT_EQ(filter.GetValue(key).ToDouble(), desc.def[0]);
      // One above the maximum is above the default as well. Whether such a value is kept or
      // limited is left open here; what counts is that SetDefaults brings back the default.
      filter.SetValue(key, desc.maximum + 1);
      filter.SetDefaults();
      EXPECT_EQ(filter.GetValue(key).ToDouble(), desc.def[0]);
    }
  }
}

// Five bad calls touch three keys and must leave three log rows: two for the intensity, two for
// the unknown key and one for the image.
TEST(FxRegistryTest, UnknownKeysAndWrongKindsChangeNothingAndLogOncePerKey) {
  TestSupport::LoggedRows log;
  fx::Filter filter = fx::Filter::Make(QStringLiteral("CISepiaTone"));
  filter.SetValue(QStringLiteral("inputIntensity"), QStringLiteral("strong"));
  filter.SetValue(QStringLiteral("inputIntensity"), QPointF(1, 2));
  filter.SetValue(QStringLiteral("inputNope"), 3.0);
  filter.SetValue(QStringLiteral("inputNope"), 4.0);
  filter.SetValue(QStringLiteral("inputImage"), 1.0);
  // The default is still in place, so neither the text nor the point was converted or stored.
  EXPECT_EQ(filter.GetValue(QStringLiteral("inputIntensity")).ToDouble(), 1.0);
  EXPECT_TRUE(filter.GetValue(QStringLiteral("inputNope")).IsEmpty());
  // The number given for the input image was refused, so there is still no input and the output is
  // null, without an exception.
  EXPECT_TRUE(filter.OutputImage().IsNull());
  const QStringList rows = log.Take();
  // The reads above come before this count, so it also shows that asking for an unknown key or an
  // output without input adds no row.
  ASSERT_EQ(rows.size(), 3) << rows.join(QLatin1Char('\n')).toStdString();
  for (const QString& row : rows) EXPECT_TRUE(row.startsWith(QStringLiteral("fx|CISepiaTone"))) << row.toStdString();
  // Another filter object logs its own rows.
  fx::Filter other = fx::Filter::Make(QStringLiteral("CISepiaTone"));
  // The memory of keys already reported belongs to the filter object. If it were shared by all
  // filters, this key would stay silent here.
  other.SetValue(QStringLiteral("inputNope"), 3.0);
  EXPECT_EQ(log.Take().size(), 1);
}

// In a debug build the read must end the process with this message. In a release build
// EXPECT_DEBUG_DEATH simply runs the statement, which then has to return.
TEST(FxRegistryTest, ReadingAKeyWithoutARowStopsADebugBuild) {
  constexpr fx::ParamInfo table[] = {fx::kInputImage};
  const fx::Params params(table, {fx::Value(fx::Image())});
  EXPECT_DEBUG_DEATH(params.Number("inputRadius"), "without a row");
}

TEST(FxPixelsTest, EightBitValuesSurviveDecodingAndEncoding) {
  // Covers all 256 values. The counter is an int because a uint8_t would wrap from 255 to 0 and
  // never end the loop.
  for (int v = 0; v < 256; ++v) EXPECT_EQ(fx::EncodeSrgb(fx::DecodeSrgb(uint8_t(v))), v);
  EXPECT_EQ(fx::EncodeSrgb(-1), 0);
  EXPECT_EQ(fx::EncodeSrgb(2), 255);
  // NaN fails every ordered comparison, so it can slip through a careless clamp; here it has to
  // come out as 0.
  EXPECT_EQ(fx::EncodeSrgb(std::nanf("")), 0);
  // Nearest: just below and above the midpoint between two values.
  const float mid = (fx::DecodeSrgb(100) + fx::DecodeSrgb(101)) / 2;
  // The midpoint is taken between decoded values, so this checks rounding in the decoded scale.
  // One float step to either side of it must already decide between 100 and 101.
  EXPECT_EQ(fx::EncodeSrgb(std::nextafter(mid, 0.0f)), 100);
  EXPECT_EQ(fx::EncodeSrgb(std::nextafter(mid, 1.0f)), 101);
  // Translucent pixels come back within one step.
  for (int a : {1, 17, 128, 254})
    for (int c : {0, 5, 100, 255}) {
      // Premultiplied as the engine's pixel format requires. At alpha 1 a channel can only be 0 or
      // 1, which leaves the least room for the round trip.
      const QRgb p = qPremultiply(qRgba(c, 255 - c, c / 2, a));
      const QRgb q = fx::ToArgb32(fx::FromArgb32(p));
      // The differences are added up, so one step is the limit for the sum and not for each
      // channel separately.
      EXPECT_LE(std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qAlpha(p) - qAlpha(q)), 1);
    }
}

// Covers the round trip, the clear surroundings and fractional rectangles. For the last, 0.5 to
// 10.5 touches pixels 0 to 10, so ten units of width give eleven pixels.
TEST(FxRenderTest, APictureRendersBackExactlyAndClearOutsideItsExtent) {
  const QImage picture = FxFixtures::Picture(300, 280, false);
  const fx::Image image = fx::Image::FromPicture(picture);
  EXPECT_EQ(image.extent(), QRectF(0, 0, 300, 280));
  const fx::Context context;
  const QImage back = context.Render(image, image.extent());
  EXPECT_EQ(back.format(), QImage::Format_ARGB32_Premultiplied);
  // This picture may come back one step off, whereas the opaque one below has to match exactly.
  EXPECT_LE(FxFixtures::Compare(back, picture).largest, 1);
  const QImage opaque = FxFixtures::Picture(300, 280, true);
  EXPECT_EQ(context.Render(fx::Image::FromPicture(opaque), QRectF(0, 0, 300, 280)), opaque);
  // Two pixels more on each side: clear there; engine y up, so the picture's row 0 is y 279.
  const QImage grown = context.Render(fx::Image::FromPicture(opaque), QRectF(-2, -2, 304, 284));
  EXPECT_EQ(grown.pixel(0, 0), 0u);
  EXPECT_EQ(grown.pixel(303, 283), 0u);
  EXPECT_EQ(grown.pixel(2, 2), opaque.pixel(0, 0));
  // A fractional rectangle renders every pixel it touches.
  EXPECT_EQ(context.Render(image, QRectF(0.5, 0.5, 10, 10)).size(), QSize(11, 11));
}

TEST(FxRenderTest, ASnapshotDoesNotFollowLaterChangesOfThePicture) {
  QImage picture = FxFixtures::Picture(20, 10, true);
  const QRgb before = picture.pixel(3, 3);
  const fx::Image image = fx::Image::FromPicture(picture);
  // The change falls between FromPicture and the render. An image that read the caller's picture
  // only when rendering would show the new colour.
  picture.setPixel(3, 3, qRgb(1, 2, 3));
  EXPECT_EQ(fx::Context().Render(image, image.extent()).pixel(3, 3), before);
}

TEST(FxRenderTest, RenderPastThePictureLimitThrowsTheAllocatorsError) {
  const fx::Image image = fx::Image::FromPicture(FxFixtures::Picture(8, 8, true));
  // At four bytes a pixel this would take 6.4 billion bytes. The refusal has to arrive as an
  // OrvelException, not as a null image that a caller could mistake for an empty result.
  EXPECT_THROW(fx::Context().Render(image, QRectF(0, 0, 40000, 40000)), ErrMng::OrvelException);
  EXPECT_TRUE(fx::Context().Render(image, QRectF()).isNull());
}

// Checks where the drawn rectangle lands, since the point counts upwards from the bottom while
// QImage rows count downwards, and that clear pixels do not erase the target.
TEST(FxRenderTest, DrawPutsTheRectangleSourceOverAtAYUpPoint) {
  const QImage opaque = FxFixtures::Picture(10, 6, true);
  QImage translucent(4, 4, QImage::Format_ARGB32_Premultiplied);
  translucent.fill(Qt::transparent);
  // A single opaque pixel in a clear image, so one drawing shows both a pixel that replaces the
  // target and pixels that leave it alone.
  translucent.setPixel(0, 0, opaque.pixel(0, 0));
  QImage target(20, 20, QImage::Format_ARGB32_Premultiplied);
  target.fill(qRgb(9, 9, 9));
  const fx::Context context;
  context.Draw(target, fx::Image::FromPicture(opaque), QRectF(0, 0, 10, 6), QPointF(5, 2));
  // Lower-left corner at (5, 2) y up: the picture's top row lands on target row 20 - 2 - 6.
  EXPECT_EQ(target.pixel(5, 12), opaque.pixel(0, 0));
  // The opposite corner: 10 by 6 pixels starting at column 5, row 12 end at column 14, row 17.
  EXPECT_EQ(target.pixel(14, 17), opaque.pixel(9, 5));
  EXPECT_EQ(target.pixel(4, 12), qRgb(9, 9, 9));
  // Clear pixels leave the target as it was.
  context.Draw(target, fx::Image::FromPicture(translucent), QRectF(0, 0, 4, 4), QPointF(0, 0));
  // Drawn at (0, 0) from the bottom, the four rows land on target rows 16 to 19, so the picture's
  // top row is at 16.
  EXPECT_EQ(target.pixel(0, 16), opaque.pixel(0, 0));
  EXPECT_EQ(target.pixel(1, 19), qRgb(9, 9, 9));
}

// Cancelling shows as a null image, not as an exception.
TEST(FxRenderTest, ASetCancelFlagStopsTheRender) {
  std::atomic<bool> cancel{true};
  fx::Context context;
  context.SetCancelFlag(&cancel);
  const fx::Image image = fx::Image::FromPicture(FxFixtures::Picture(600, 600, true));
  EXPECT_TRUE(context.Render(image, image.extent()).isNull());
  // Cleared without another SetCancelFlag. The context keeps the address and looks at the flag
  // again on the next render, so the flag must outlive the context's renders.
  cancel = false;
  EXPECT_FALSE(context.Render(image, image.extent()).isNull());
}

// Test-only kernels for the engine's paths: the mean of the nine pixels at offsets -step, 0 and
// step (an area kernel; a 3 × 3 box at step 1), and a mirror (a warp without a bound on its reach).
fx::Image NineTaps(const fx::Image& in, int step) {
  // A pixel up to step outside the input still has one of its nine taps inside it, so the result
  // is larger by step on each side.
  const QRectF extent = in.extent().adjusted(-step, -step, step, step);
  // The second argument is the margin the kernel needs: src has to cover the output rectangle plus
  // step on all sides, or At would be asked for pixels it does not hold.
  return fx::Area(in, step, extent, [step](const fx::Buffer& src, fx::Buffer& out) {
    // QRect's bottom() and right() name the last pixel, not one past it, hence the <= in both
    // loops.
    for (int y = out.Rect().y(); y <= out.Rect().bottom(); ++y)
      for (int x = out.Rect().x(); x <= out.Rect().right(); ++x) {
        fx::Pixel sum;
        // Visits -step, 0 and step. The step must be positive, as with 0 the loop would never
        // advance.
        for (int dy = -step; dy <= step; dy += step)
          for (int dx = -step; dx <= step; dx += step) {
            const fx::Pixel& p = src.At(x + dx, y + dy);
            sum.r += p.r / 9, sum.g += p.g / 9, sum.b += p.b / 9, sum.a += p.a / 9;
          }
        out.At(x, y) = sum;
      }
  });
}

fx::Image Mirror(const fx::Image& in) {
  const QRectF e = in.extent();
  // Maps an output point to the input point it shows. With extent 0 to 530, the pixel centre 0.5
  // reads from 529.5, again a pixel centre, so mirroring twice can restore the picture exactly.
  return fx::Warp(in, e, [e](const QPointF& p) { return QPointF(e.left() + e.right() - p.x(), p.y()); });
}

TEST(FxKernelTest, AnAreaKernelSeesItsMarginAndGrowsTheExtent) {
  QImage dot(5, 5, QImage::Format_ARGB32_Premultiplied);
  dot.fill(Qt::black);
  dot.setPixel(2, 2, qRgb(255, 255, 255));
  const fx::Image out = NineTaps(fx::Image::FromPicture(dot), 1);
  EXPECT_EQ(out.extent(), QRectF(-1, -1, 7, 7));
  const QImage r = fx::Context().Render(out, out.extent());
  // Engine (x, y) is picture (x + 1, 5 - y) here. The dot spreads into 3 × 3 at a ninth; the
  // border pixels average with the clear outside.
  const int ninth = fx::EncodeSrgb(1.0f / 9);
  // The averaging is done on decoded values: white is 1, a ninth of it is 1/9, and only that
  // result is encoded. Dividing 255 by 9 would give a different number.
  EXPECT_EQ(qRed(r.pixel(3, 3)), ninth);
  EXPECT_EQ(qRed(r.pixel(2, 2)), ninth);
  // This is two pixels from the dot, just out of reach of a kernel with step 1.
  EXPECT_EQ(qRed(r.pixel(5, 3)), 0);
  EXPECT_EQ(qAlpha(r.pixel(3, 3)), 255);
  // The corner has one opaque pixel among its nine: 255 / 9 is 28.3, rounded to 28. Alpha is not
  // sRGB encoded, so plain rounding is right here, unlike for red.
  EXPECT_EQ(qAlpha(r.pixel(0, 0)), int(std::lround(255.0 / 9)));
}

// Whatever way the engine divides the work, the pixels must be identical, so the comparisons allow
// no tolerance.
TEST(FxKernelTest, KeptWholeInputsGiveTheSameResultsAsTiles) {
  const fx::Image picture = fx::Image::FromPicture(FxFixtures::Picture(530, 300, false));
  const fx::Image sepia = FxFixtures::Apply(QStringLiteral("CISepiaTone"), picture, {});
  // A computed input read whole by a warp; one read by two consumers; one under a wide margin.
  const fx::Image mirrored = Mirror(sepia);
  // The sepia image is needed twice here, once with a margin of 2 for the nine taps and once
  // without. The callback mixes both inputs so that an error in either one shows.
  const fx::Image shared = fx::Point2(NineTaps(sepia, 2), sepia, sepia.extent(),
                                      [](fx::Pixel& a, const fx::Pixel& b) { a.r = b.r, a.a = std::max(a.a, b.a); });
  const fx::Image wide = NineTaps(sepia, 140);
  fx::Context one(1), eight(8);
  // Reaches 5 pixels beyond the picture on each side, so the edges and the clear outside are
  // compared as well.
  const QRect rect(-5, -5, 540, 310);
  for (const fx::Image& image : {mirrored, shared, wide}) {
    const QImage whole = one.Render(image, rect);
    EXPECT_EQ(eight.Render(image, rect), whole);
    EXPECT_EQ(FxFixtures::RenderInQuadrants(eight, image, rect), whole);
  }
  // The mirror of the mirror is the picture again.
  const QImage twice = one.Render(Mirror(Mirror(picture)), QRect(0, 0, 530, 300));
  EXPECT_EQ(twice, one.Render(picture, QRect(0, 0, 530, 300)));
}

TEST(FxKernelTest, AnInfiniteExtentRendersTheRectangleAskedFor) {
  // A source node without inputs: it fills exactly the rectangle it is asked for, since an
  // infinite extent cannot be computed in advance.
  class Checker : public fx::Node {
   public:
    Checker() : Node(fx::InfiniteExtent(), {}) {}
    fx::Buffer Compute(const QRect& out, fx::Inputs) const override {
      fx::Buffer b(out);
      for (int y = out.y(); y <= out.bottom(); ++y)
        for (int x = out.x(); x <= out.right(); ++x) b.At(x, y) = ((x ^ y) & 1) ? fx::Pixel{1, 1, 1, 1} : fx::Pixel{0, 0, 0, 1};
      return b;
    }
  };
  const fx::Image plane(std::make_shared<Checker>());
  EXPECT_TRUE(plane.IsInfinite());
  const QImage r = fx::Context().Render(plane, QRectF(-1000, 5000, 3, 2));
  ASSERT_EQ(r.size(), QSize(3, 2));
  // Picture row 1 is engine y 5000, picture column 0 engine x -1000: (x ^ y) even, black.
  EXPECT_EQ(r.pixel(0, 1), qRgb(0, 0, 0));
  // One column further is x -999; its lowest bit differs from that of 5000, so the pixel is white.
  EXPECT_EQ(r.pixel(1, 1), qRgb(255, 255, 255));
}

TEST(FxThreadPoolTest, RunsEveryIndexOnceNestsAndPassesOnTheFirstError) {
  fx::ThreadPool& pool = fx::ThreadPool::Shared();
  // Atomic because several threads count at once, one counter per index, so a skipped index and a
  // repeated one both show. The size is fixed here, as atomics cannot be moved when a vector
  // grows.
  std::vector<std::atomic<int>> calls(500);
  pool.Run(500, 8, [&](int i) {
    ++calls[size_t(i)];
    // A job started from inside another one still finishes: its caller works on it too.
    if (i % 100 == 0) pool.Run(20, 8, [&](int) {});
  });
  for (const auto& c : calls) EXPECT_EQ(c.load(), 1);
  try {
    pool.Run(50, 4, [](int i) {
      if (i == 7) throw std::runtime_error("tile 7");
    });
    // Reached only if Run returned normally although one of its calls threw.
    ADD_FAILURE() << "no failure passed on";
  } catch (const RuntimeException& e) {
    // The work throws a std::runtime_error but the caller catches a RuntimeException: the pool
    // passes the failure on as the program's own type and keeps its text.
    EXPECT_EQ(e.Message(), "tile 7");
  }
}

// A failure comes back as a value made where it happened: a thrown one as its text, an answered
// one as it was; nothing after it is begun once it is known, and a job without one is Done.
TEST(FxThreadPoolTest, RunEachHandsBackTheFirstFailureAsAValue) {
  fx::ThreadPool& pool = fx::ThreadPool::Shared();
  struct Case {
    const char* name;
    std::function<TaskOutcome(int)> work;
    TaskOutcome expected;
  };
  // At most one index fails in each case, so the first failure is unambiguous even with four calls
  // running side by side.
  const Case cases[] = {
      {"every call done", [](int) { return TaskOutcome::Done(); }, TaskOutcome::Done()},
      {"a thrown failure",
       [](int i) {
         if (i == 7) throw IOException(QStringLiteral("No space left on device"));
         return TaskOutcome::Done();
       },
       TaskOutcome::Failed(QStringLiteral("No space left on device"))},
      {"an answered failure with its file",
       [](int i) { return i == 3 ? TaskOutcome::Failed(QStringLiteral("why"), QStringLiteral("/p/3.jpg")) : TaskOutcome::Done(); },
       TaskOutcome::Failed(QStringLiteral("why"), QStringLiteral("/p/3.jpg"))},
      {"a cancel", [](int i) { return i == 0 ? TaskOutcome::Cancelled() : TaskOutcome::Done(); }, TaskOutcome::Cancelled()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pool.RunEach(50, 4, c.work), c.expected);
  }
  // One call at a time: the calls after the failure are never made.
  std::atomic<int> calls{0};
  // With a width of 1 the calls run one after another: indices 0 to 8 succeed and 9 fails, which
  // makes ten calls out of fifty.
  const TaskOutcome first = pool.RunEach(50, 1, [&](int i) {
    ++calls;
    return i == 9 ? TaskOutcome::Failed(QStringLiteral("first")) : TaskOutcome::Done();
  });
  EXPECT_EQ(first, TaskOutcome::Failed(QStringLiteral("first")));
  EXPECT_EQ(calls.load(), 10);
}

TEST(FxThreadPoolTest, TheDefaultWidthComesFromTheEnvironment) {
  const QByteArray old = qgetenv("ORVEL_FX_THREADS");
  // qgetenv returns an empty value both for an unset variable and for an empty one, so whether it
  // existed is remembered separately for the restore.
  const bool had = qEnvironmentVariableIsSet("ORVEL_FX_THREADS");
  qputenv("ORVEL_FX_THREADS", "3");
  EXPECT_EQ(fx::ThreadPool::DefaultWidth(), 3);
  qputenv("ORVEL_FX_THREADS", "none");
  // Text that is not a number falls back to the hardware. hardware_concurrency() may return 0 when
  // it does not know, and the clamp turns that into 1. The variable is read on each call, or this
  // would still be 3.
  EXPECT_EQ(fx::ThreadPool::DefaultWidth(), std::clamp(int(std::thread::hardware_concurrency()), 1, 64));
  // Restores the environment for the tests that run later in the same process. The checks above
  // are EXPECTs, so a failed one still gets this far.
  if (had) qputenv("ORVEL_FX_THREADS", old);
  else qunsetenv("ORVEL_FX_THREADS");
}

}  // namespace
