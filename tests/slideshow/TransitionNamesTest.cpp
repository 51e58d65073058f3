// The slideshow's transitions by name: the offered list, a transition for each name and back,
// the sub-filters' humps, the flash's setters, and frames drawn through the applier.
#include "core/Graphics.h"
#include "coreimage/RbCITransitionApplier.h"
#include "messages/MC.h"
#include "slideshow/MivoSlideshowMng.h"
#include "slideshow/SlideshowTransitions.h"
#include "support/LoggedRows.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using RbCoreImage::RbCITransition;

namespace {

// The nine names the list offers, in its order, then the page curl, which the list leaves out
// although its name makes a transition. The round-trip and frame tests below run over this array,
// so a name added here is checked by both.
const char* const kAllNames[] = {"CIDissolveTransition", "CIModTransition",  "CIFlashTransition", "CIGaussianBlur",
                                 "CIZoomBlur",           "CIExposureAdjust", "CIBloom",           "CICrystallize",
                                 "CIPixellate",          "CIPageCurlTransition"};

// Opaque pictures unlike each other everywhere: crossing gradients and a checker on the target.
QImage Source() {
  // The same premultiplied format as Target and Frame, because Largest reads the rows as raw
  // 32-bit pixels. qRgb gives full alpha, so premultiplying changes no colour.
  QImage picture(320, 240, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) picture.setPixel(x, y, qRgb(x * 255 / 319, y * 255 / 239, 40));
  return picture;
}

QImage Target() {
  QImage picture(320, 240, QImage::Format_ARGB32_Premultiplied);
  // Red runs against the source's and green falls from 230 to 30, so each equals the source's
  // somewhere. Blue keeps the pictures apart there: the source holds 40 and the 16-pixel checker
  // gives 120 or 240, a difference of at least 80 at every pixel.
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      picture.setPixel(x, y, qRgb(255 - x * 255 / 319, 230 - y * 200 / 239, ((x / 16 + y / 16) % 2) ? 240 : 120));
  return picture;
}

// The largest difference of one channel between two pictures of one size.
int Largest(const QImage& a, const QImage& b) {
  // Both pictures must have 32-bit pixels, and b must be at least as large as a: the loops take
  // their bounds from a alone. Pixels 0xff102030 and 0xff10202c give 4.
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      // Shift 24 is alpha, so a pixel left transparent differs from an opaque one by 255 even if
      // its colour happens to match.
      for (int shift : {0, 8, 16, 24})
        largest = std::max(largest, std::abs(int((pa[x] >> shift) & 0xff) - int((pb[x] >> shift) & 0xff)));
    }
  }
  return largest;
}

QImage Frame(RbCoreImage::RbCITransitionApplier& applier, double t) {
  QImage picture(320, 240, QImage::Format_ARGB32_Premultiplied);
  // A new QImage's pixels are uninitialised. Cleared first, any area the applier fails to draw
  // shows up as a difference from the opaque pictures.
  picture.fill(Qt::transparent);
  {
    // The inner scope ends the Graphics before the picture it draws on is returned.
    Graphics graphics(&picture);
    applier.ExecuteFilter(&graphics, t);
  }
  return picture;
}

// Reads back the value inputTime last gave the sub-filter, under the key the sub-filter itself
// names. The transition must have a sub-filter: a plain dissolve has none, and this would
// dereference null.
double Driven(const RbCITransition& transition) {
  const auto& sub = transition.SubFilter();
  return sub->Filter()->GetSettings()->Value(sub->TweenPropName).ToDouble();
}

}  // namespace

TEST(TransitionNamesTest, TheListOffersNineNamesInOrderWithTheirDisplayNames) {
  const QStringList names = MivoSlideshowMng::TransitionNames();
  const QStringList expected = {"CIDissolveTransition", "CIModTransition", "CIFlashTransition",
                                "CIGaussianBlur",       "CIZoomBlur",      "CIExposureAdjust",
                                "CIBloom",              "CICrystallize",   "CIPixellate"};
  EXPECT_EQ(names, expected);
  const QStringList display = {"ディゾルブ", "モッド", "フラッシュ", "ぼかし", "ズームブラー",
                               "露出の調整", "光彩",   "水晶",       "モザイク"};
  // The display names are matched by position, so reordering the offered list means reordering
  // both expected lists.
  for (int i = 0; i < names.size(); ++i) {
    const auto transition = MivoSlideshowMng::TransitionForName(names[i]);
    ASSERT_TRUE(transition) << names[i].toStdString();
    EXPECT_EQ(transition->GetDisplayName(), display[i]) << names[i].toStdString();
  }
}

TEST(TransitionNamesTest, EveryNameInAnyCaseMakesANewTransitionThatNamesItselfAsTheTableDoes) {
  for (const char* name : kAllNames) {
    const QString n = QLatin1String(name);
    for (const QString& given : {n, n.toLower(), n.toUpper()}) {
      SCOPED_TRACE(given.toStdString());
      const auto first = MivoSlideshowMng::TransitionForName(given);
      const auto second = MivoSlideshowMng::TransitionForName(given);
      ASSERT_TRUE(first && second);
      // Two calls must share neither the transition nor its sub-filter: inputTime writes into the
      // sub-filter's settings, so a shared one would let one transition's progress change
      // another's.
      EXPECT_NE(first, second);
      if (first->SubFilter()) {
        EXPECT_NE(first->SubFilter(), second->SubFilter());
      }
      // The name comes back in the table's spelling whatever the case asked for: "cibloom" gives
      // "CIBloom".
      EXPECT_EQ(MivoSlideshowMng::NameForTransition(first), n);
    }
  }
  const auto dissolve = MivoSlideshowMng::TransitionForName(QStringLiteral("cidissolvetransition"));
  EXPECT_TRUE(std::dynamic_pointer_cast<RbCIDissolveTransition>(dissolve));
  // The sub-filter names make this same class, so the missing sub-filter is what tells a plain
  // dissolve from them.
  EXPECT_FALSE(dissolve->SubFilter());
  const auto curl = MivoSlideshowMng::TransitionForName(QStringLiteral("CIPageCurlTransition"));
  EXPECT_TRUE(std::dynamic_pointer_cast<RbCIPageCurlTransition>(curl));
  EXPECT_EQ(curl->GetDisplayName(), QStringLiteral("ページカール"));
  EXPECT_EQ(curl->GetFilterName(), QStringLiteral("CIPageCurlTransition"));
  EXPECT_TRUE(std::dynamic_pointer_cast<RbCIFlashTransition>(
      MivoSlideshowMng::TransitionForName(QStringLiteral("CIFlashTransition"))));
  EXPECT_TRUE(std::dynamic_pointer_cast<RbCIModTransition>(
      MivoSlideshowMng::TransitionForName(QStringLiteral("CIModTransition"))));
}

TEST(TransitionNamesTest, AnEmptyOrUnknownNameMakesNothingAndLogsNothing) {
  // Made before the lookups, so that a row logged by any of the three is caught.
  TestSupport::LoggedRows rows;
  EXPECT_FALSE(MivoSlideshowMng::TransitionForName(QString()));
  EXPECT_FALSE(MivoSlideshowMng::TransitionForName(QStringLiteral("CISepiaTone")));
  // A known name with a letter added: matching only the beginning would wrongly find the bloom.
  EXPECT_FALSE(MivoSlideshowMng::TransitionForName(QStringLiteral("CIBloomX")));
  EXPECT_TRUE(rows.Take().isEmpty());
  EXPECT_EQ(MivoSlideshowMng::NameForTransition(nullptr), QString());
}

TEST(TransitionNamesTest, EachSubFilterNameIsADissolveWhoseKeyPeaksInTheMiddle) {
  struct Case {
    const char* name;
    const char* key;
    double end;
    double peak;
  };
  // Each row gives the driven key, its value at both times 0 and 1, and its value at 0.5. The ends
  // are not all 0: the bloom's radius rests at 0.1 and the pixellate's scale at 1.
  const Case cases[] = {
      {"CICrystallize", "inputRadius", 1, 25},   {"CIExposureAdjust", "inputEV", 0, 5},
      {"CIGaussianBlur", "inputRadius", 0, 3},   {"CIBloom", "inputRadius", 0.1, 20},
      {"CIPixellate", "inputScale", 1, 30},      {"CIZoomBlur", "inputAmount", 1, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto transition = MivoSlideshowMng::TransitionForName(QLatin1String(c.name));
    ASSERT_TRUE(std::dynamic_pointer_cast<RbCIDissolveTransition>(transition));
    ASSERT_TRUE(transition->SubFilter());
    // The outer filter stays the dissolve; the filter asked for by name sits inside it as the
    // sub-filter.
    EXPECT_EQ(transition->GetFilterName(), QStringLiteral("CIDissolveTransition"));
    EXPECT_EQ(transition->SubFilter()->Filter()->GetFilterName(), QLatin1String(c.name));
    EXPECT_EQ(transition->SubFilter()->TweenPropName, QLatin1String(c.key));
    for (double t : {0.0, 1.0}) {
      transition->inputTime(t);
      EXPECT_NEAR(Driven(*transition), c.end, 1e-9) << t;
    }
    // Time goes back from 1 to 0.5 on the same object, so the value has to follow from the time
    // given and not from the calls before it.
    transition->inputTime(0.5);
    EXPECT_NEAR(Driven(*transition), c.peak, 1e-9);
  }
  const auto bloom = MivoSlideshowMng::TransitionForName(QStringLiteral("CIBloom"));
  bloom->inputTime(0.25);
  // The rise is not a straight line. At a quarter of the time the value is 0.625 of the way from
  // 0.1 to 20, that is 0.1 + 19.9 * 0.625 = 12.5375, where a straight rise to the middle would
  // give 10.05.
  EXPECT_NEAR(Driven(*bloom), 12.5375, 1e-9);
  EXPECT_EQ(bloom->GetDisplayName(), MC::Act_Bloom());
}

TEST(TransitionNamesTest, TheFlashRecordsItsNumbersButNotItsCentreColourOrExtent) {
  RbCIFlashTransition flash;
  flash.inputExtent(300, 200);
  flash.inputCenter(12, 34);
  flash.inputColor(QColor(10, 20, 30));
  flash.inputMaxStriationRadius(3.5);
  flash.inputStriationStrength(0.25);
  flash.inputStriationContrast(2);
  flash.inputFadeThreshold(0.5);
  const fx::Filter& engine = *flash.GetFilter();
  // The extent is set as a width and height and reaches the engine as a rectangle at the origin.
  EXPECT_EQ(engine.GetValue(QStringLiteral("inputExtent")).ToRect(), QRectF(0, 0, 300, 200));
  EXPECT_EQ(engine.GetValue(QStringLiteral("inputCenter")).ToVector(), QPointF(12, 34));
  const QColor colour = engine.GetValue(QStringLiteral("inputColor")).ToColor();
  EXPECT_EQ(colour.toRgb().rgb(), qRgb(10, 20, 30));
  const auto& settings = flash.GetSettings();
  const std::pair<const char*, double> numbers[] = {{"inputMaxStriationRadius", 3.5},
                                                    {"inputStriationStrength", 0.25},
                                                    {"inputStriationContrast", 2},
                                                    {"inputFadeThreshold", 0.5}};
  // Each number must be in both places, the recorded settings and the engine's filter. The four
  // values are exact in binary, so they can be compared without a tolerance.
  for (const auto& [key, value] : numbers) {
    EXPECT_EQ(settings->Value(QString::fromLatin1(key)).ToDouble(), value) << key;
    EXPECT_EQ(engine.GetValue(QLatin1String(key)).ToDouble(), value) << key;
  }
  // These three reached the engine, as checked above, but must leave no key in the settings.
  for (const char* key : {"inputCenter", "inputColor", "inputExtent"})
    EXPECT_FALSE(settings->HasKey(QString::fromLatin1(key))) << key;
}

TEST(TransitionNamesTest, FramesThroughTheApplierRunFromTheSourceToTheTarget) {
  const QImage source = Source();
  const QImage target = Target();
  for (const char* name : kAllNames) {
    SCOPED_TRACE(name);
    const auto transition = MivoSlideshowMng::TransitionForName(QLatin1String(name));
    RbCoreImage::RbCITransitionApplier applier(source, target, transition, false);
    // One level per channel is allowed for rounding. The ends must otherwise be the plain
    // pictures, which also shows that a sub-filter's resting value leaves no visible trace.
    EXPECT_LE(Largest(Frame(applier, 0), source), 1);
    EXPECT_LE(Largest(Frame(applier, 1), target), 1);
    const QImage middle = Frame(applier, 0.5);
    // More than the rounding allowance away from both pictures, so a transition that merely
    // switches from one to the other halfway fails.
    EXPECT_GT(Largest(middle, source), 1);
    EXPECT_GT(Largest(middle, target), 1);
  }
  const auto flash = MivoSlideshowMng::TransitionForName(QStringLiteral("CIFlashTransition"));
  RbCoreImage::RbCITransitionApplier applier(source, target, flash, false);
  // The frame's pixels are not needed, only what drawing it leaves in the filter. The test sets no
  // centre itself, yet the engine must hold the middle of the 320 by 240 picture: (160, 120).
  Frame(applier, 0.3);
  EXPECT_EQ(flash->GetFilter()->GetValue(QStringLiteral("inputCenter")).ToVector(), QPointF(160, 120));
}
