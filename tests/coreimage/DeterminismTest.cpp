// Every registered filter gives the same bytes whatever the threads and tiles, and two renders
// at once give what they give in turn; colour filters at their identity values hand back their
// input.
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using FxFixtures::Settings;

// Takes its cases from the filter registry itself, so a newly registered filter is tested without
// an edit here. Names become test parameters, and the parameter descriptions supply maximum and
// identity settings. The one-thread render serves as the reference that the other renders must
// match byte for byte.
std::vector<std::string> RegisteredNames() {
  std::vector<std::string> names;
  for (const QString& name : fx::Filter::Names()) names.push_back(name.toStdString());
  return names;
}

// Every number parameter at the top of its table range.
Settings AtTheTop(const QString& name) {
  Settings settings;
  // Parameters that are not numbers, or whose range has no width, are left out and keep their
  // defaults.
  for (const fx::ParamInfo& desc : fx::Filter::Parameters(name))
    if (desc.kind == fx::Kind::Double && desc.minimum < desc.maximum)
      settings.push_back({QString::fromUtf8(desc.key.data(), qsizetype(desc.key.size())), desc.maximum});
  return settings;
}

class FxDeterminismTest : public testing::TestWithParam<std::string> {};

TEST_P(FxDeterminismTest, ThreadsTilesAndConcurrentRendersGiveTheSameBytes) {
  const QString name = QString::fromStdString(GetParam());
  const fx::Image input = fx::Image::FromPicture(FxFixtures::Picture(530, 300, false));
  // Reaches 6 pixels past the 530 by 300 picture on every side, so results at and beyond the edges
  // are compared too.
  const QRect rect(-6, -6, 542, 312);
  const fx::Image defaults = FxFixtures::Apply(name, input, {});
  const fx::Image top = FxFixtures::Apply(name, input, AtTheTop(name));
  const fx::Context one(1), eight(8);
  const QImage defaultsOnOne = one.Render(defaults, rect), topOnOne = one.Render(top, rect);
  EXPECT_EQ(eight.Render(defaults, rect), defaultsOnOne);
  EXPECT_EQ(eight.Render(top, rect), topOnOne);
  EXPECT_EQ(FxFixtures::RenderInQuadrants(eight, defaults, rect), defaultsOnOne);
  EXPECT_EQ(FxFixtures::RenderInQuadrants(one, top, rect), topOnOne);

  QImage onWorker;
  // Both renders share the input image but have a context each. onWorker is read only after join,
  // so the threads never touch it together.
  std::thread worker([&] { onWorker = fx::Context(4).Render(top, rect); });
  const QImage onMain = fx::Context(4).Render(defaults, rect);
  worker.join();
  EXPECT_EQ(onMain, defaultsOnOne);
  EXPECT_EQ(onWorker, topOnOne);
}

// The filter name becomes part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Registered, FxDeterminismTest, testing::ValuesIn(RegisteredNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(FxIdentityTest, FiltersAtTheirIdentityValuesReturnTheirInputNode) {
  const QImage picture = FxFixtures::Picture(90, 70, true);
  const fx::Image input = fx::Image::FromPicture(picture);
  QStringList identities;
  for (const QString& name : fx::Filter::Names()) {
    Settings settings;
    // One number without an identity value rules the filter out. A filter with no number
    // parameters stays in and must return its input as well.
    bool every = true;
    for (const fx::ParamInfo& desc : fx::Filter::Parameters(name)) {
      if (desc.kind != fx::Kind::Double) continue;
      every = every && desc.identity.has_value();
      if (desc.identity) settings.push_back({QString::fromUtf8(desc.key.data(), qsizetype(desc.key.size())), *desc.identity});
    }
    if (!every) continue;
    identities << name;
    SCOPED_TRACE(name.toStdString());
    const fx::Image out = FxFixtures::Apply(name, input, settings);
    // Stricter than equal pixels: the filter must add no node at all.
    EXPECT_TRUE(out.SameNode(input));
    EXPECT_EQ(fx::Context().Render(out, QRectF(picture.rect())), picture);
  }
  // Without this list, a filter that lost an identity value would just be skipped above and the
  // test would still pass.
  for (const char* colour : {"CIAffineTransform", "CIColorControls", "CIExposureAdjust", "CIGammaAdjust",
                             "CIHueAdjust", "CISepiaTone"})
    EXPECT_TRUE(identities.contains(QLatin1String(colour))) << colour;
}

TEST(FxIdentityTest, ColourFiltersKeepTheExtentAndClearPixels) {
  const QImage picture = FxFixtures::Picture(40, 30, false);
  const fx::Image input = fx::Image::FromPicture(picture);
  for (const char* name : {"CIColorControls", "CIColorPosterize", "CIExposureAdjust", "CIGammaAdjust", "CIHueAdjust",
                           "CISepiaTone"}) {
    SCOPED_TRACE(name);
    const fx::Image out = FxFixtures::Apply(QLatin1String(name), input, AtTheTop(QLatin1String(name)));
    EXPECT_EQ(out.extent(), input.extent());
    // The render starts at -1, so column 40 of the result is column 39 of the picture, its last,
    // and 41 lies just outside.
    const QImage r = fx::Context().Render(out, QRectF(-1, -1, 42, 32));
    EXPECT_EQ(r.pixel(40, 15), 0u);  // the clear column of the picture
    EXPECT_EQ(r.pixel(41, 15), 0u);  // outside the extent
  }
}

}  // namespace
