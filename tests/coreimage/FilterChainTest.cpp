// The chain applier and the composite filters: linking, rendering into pictures, previews, and
// how composites pass parameters and rebuild from archives.
#include "Fixtures.h"

#include "core/ArchiveService.h"
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"
#include "core/MPicMng.h"
#include "coreimage/CoreImageRegistration.h"
#include "coreimage/RbCICustom.h"
#include "coreimage/RbCIFilterApplier.h"
#include "coreimage/RbCIFilterClasses.h"

#include <QPainter>
#include <gtest/gtest.h>

using RbCoreImage::RbCIFilter;
using RbCoreImage::RbCIFilterApplier;

class FilterChainTest : public testing::Test {
 protected:
  // Composite archives hold their sub-filters by class name.
  void SetUp() override { CoreImageRegistration::Register(); }
};

namespace {

double Number(const RbCIFilter& filter, const QString& key) { return filter.GetSettings()->Value(key).ToDouble(); }

}  // namespace

TEST_F(FilterChainTest, TheChainLeavesOutNullsAndFeedsEachOutputOn) {
  auto a = std::make_shared<RbCISepiaTone>();
  auto b = std::make_shared<RbCIGaussianBlur>();
  RbCIFilterApplier applier(FxFixtures::Picture(64, 48, true), {a, nullptr, b});
  ASSERT_EQ(applier.Filters().size(), 2u);
  EXPECT_EQ(applier.Filters()[0], a);
  EXPECT_EQ(applier.Filters()[1], b);
  const fx::Context context;
  const QRectF rect(0, 0, 64, 48);
  const QImage bInput = context.Render(b->GetInputCIImage(), rect);
  EXPECT_EQ(FxFixtures::Compare(bInput, context.Render(a->GetOutputCIImage(), rect)).largest, 0);
  EXPECT_GT(FxFixtures::Compare(bInput, context.Render(a->GetInputCIImage(), rect)).largest, 0);

  RbCIFilterApplier noPicture(QImage(), a);
  EXPECT_TRUE(noPicture.ExecuteFilter(nullptr, true).isNull());
  RbCIFilterApplier noFilters(FxFixtures::Picture(8, 8, true), std::vector<std::shared_ptr<RbCIFilter>>{});
  EXPECT_TRUE(noFilters.ExecuteFilter(nullptr, true).isNull());
}

TEST_F(FilterChainTest, RenderingIntoANewPictureKeepsTheInputsPlace) {
  const QImage input = FxFixtures::Picture(640, 480, true);
  auto colour = std::make_shared<RbCIColorControls>();
  colour->inputSaturation(0);
  const QImage grey = RbCIFilterApplier(input, colour).ExecuteFilter(nullptr, true);
  ASSERT_EQ(grey.size(), QSize(640, 480));
  EXPECT_EQ(grey.depth(), 32);
  const QRgb sample = grey.pixel(300, 200);
  EXPECT_EQ(qRed(sample), qGreen(sample));
  EXPECT_EQ(qGreen(sample), qBlue(sample));

  auto blur = std::make_shared<RbCIGaussianBlur>();
  blur->inputRadius(10);
  RbCIFilterApplier applier(input, blur);
  const QImage blurred = applier.ExecuteFilter(nullptr, true);
  ASSERT_EQ(blurred.size(), QSize(640, 480));
  // In place: away from the translucent border the picture is the engine's render of the input's
  // rectangle.
  const QImage expected = fx::Context().Render(blur->GetOutputCIImage(), QRectF(0, 0, 640, 480));
  const QRect inside(40, 40, 560, 400);
  EXPECT_LE(FxFixtures::Compare(blurred.copy(inside), expected.copy(inside)).largest, 1);

  // Into a copy of the input: the copy shows through the translucent border.
  QImage target = input.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage drawn = applier.ExecuteFilter(&target, true);
  EXPECT_EQ(drawn.constBits(), target.constBits());
  EXPECT_EQ(drawn.pixel(320, 240), blurred.pixel(320, 240));
  EXPECT_NE(drawn.pixel(0, 0), blurred.pixel(0, 0));  // on a new picture the border fades to white
  EXPECT_NE(drawn.pixel(0, 0), input.pixel(0, 0));    // yet the blur is drawn over the copy
}

// Over a backdrop: the very pixels of the output drawn onto a copy of the backdrop, in a new
// 72 dpi picture, the backdrop untouched. A blur (translucent border over an opaque or a
// translucent backdrop) and a colour filter cover the backdrop; a half-size turn covers a
// quarter, the rest showing the backdrop.
TEST_F(FilterChainTest, DrawingOverABackdropGivesThePixelsOfDrawingOntoItsCopy) {
  auto blur = std::make_shared<RbCIGaussianBlur>();
  blur->inputRadius(6);
  auto sepia = std::make_shared<RbCISepiaTone>();
  auto half = std::make_shared<RbCIAffineTransform>();
  half->inputTransform(QTransform::fromScale(0.5, 0.5));
  struct Case {
    const char* name;
    std::shared_ptr<RbCIFilter> filter;
    bool opaque;
  };
  const Case cases[] = {
      {"blur, opaque", blur, true},
      {"blur, translucent", blur, false},
      {"sepia, translucent", sepia, false},
      {"half size, opaque", half, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage backdrop = FxFixtures::Picture(160, 120, c.opaque).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    backdrop.setDotsPerMeterX(11811);
    const QImage before = backdrop.copy();
    RbCIFilterApplier applier(backdrop, c.filter);
    QImage copy = backdrop.copy();
    const QImage expected = applier.ExecuteFilter(&copy, true);

    const QImage over = applier.ExecuteFilterOver(backdrop, true);
    ASSERT_EQ(over.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(over, expected);
    EXPECT_NE(over, backdrop);
    EXPECT_EQ(over.dotsPerMeterX(), MPicMng::NewMPicture(1, 1, 32, 1, 1).dotsPerMeterX());
    EXPECT_EQ(backdrop, before);
    EXPECT_EQ(backdrop.dotsPerMeterX(), 11811);
  }
}

// Onto a painter: the whole output with its top at the device's top and its x where its extent
// says. A sepia output covers the input exactly, so it lands where the picture rendering puts
// it; a blur's grown extent starts 12 left of the input, so its first 12 columns fall off the
// left edge while its top row (the translucent border) lands at the top.
TEST_F(FilterChainTest, RenderingOntoAPainterPutsTheOutputsTopAtTheDevicesTop) {
  const QImage input = FxFixtures::Picture(64, 48, true);
  auto sepia = std::make_shared<RbCISepiaTone>();
  RbCIFilterApplier applier(input, sepia);
  const QImage expected = applier.ExecuteFilter(nullptr, true);
  QImage onDevice = MPicMng::NewMPicture(64, 48, 32, 1, 1);
  {
    QPainter painter(&onDevice);
    applier.ExecuteFilter(painter, true);
  }
  EXPECT_EQ(FxFixtures::Compare(onDevice, expected).largest, 0);

  auto blur = std::make_shared<RbCIGaussianBlur>();
  blur->inputRadius(4);
  RbCIFilterApplier blurring(input, blur);
  QImage big = MPicMng::NewMPicture(64 + 24, 48 + 24, 32, 1, 1);
  big.fill(Qt::transparent);
  {
    QPainter painter(&big);
    blurring.ExecuteFilter(painter, true);
  }
  const QImage whole = fx::Context().Render(blur->GetOutputCIImage(), QRectF(-12, -12, 64 + 24, 48 + 24));
  EXPECT_EQ(FxFixtures::Compare(big.copy(0, 0, 76, 72), whole.copy(12, 0, 76, 72)).largest, 0);
  EXPECT_EQ(qAlpha(big.pixel(80, 30)), 0);

  RbCIFilterApplier noFilters(input, std::vector<std::shared_ptr<RbCIFilter>>{});
  QImage untouched = MPicMng::NewMPicture(8, 8, 32, 1, 1);
  const QImage before = untouched.copy();
  {
    QPainter painter(&untouched);
    noFilters.ExecuteFilter(painter, true);
  }
  EXPECT_EQ(untouched, before);
}

TEST_F(FilterChainTest, APreviewRendersScaledAndLeavesTheChainAsItWas) {
  const QImage input = FxFixtures::Picture(640, 480, true);
  auto blur = std::make_shared<RbCIGaussianBlur>();
  blur->inputRadius(8);
  RbCIFilterApplier applier(input, blur);
  QImage preview(160, 120, QImage::Format_ARGB32_Premultiplied);
  preview.fill(Qt::transparent);
  const QImage answer = applier.ExecuteFilter(0.25, &preview, true);
  EXPECT_EQ(answer.constBits(), preview.constBits());  // the very picture passed
  EXPECT_EQ(qAlpha(answer.pixel(80, 60)), 255);
  ASSERT_EQ(applier.Filters().size(), 1u);
  EXPECT_EQ(applier.Filters()[0], blur);
  EXPECT_EQ(Number(*blur, "inputRadius"), 8.0);
  EXPECT_EQ(blur->GetFilter()->GetValue("inputRadius").ToDouble(), 8.0);

  // From 1 up an added scale filter does it; it is gone again afterwards.
  QImage big(1280, 960, QImage::Format_ARGB32_Premultiplied);
  big.fill(Qt::transparent);
  applier.ExecuteFilter(2.0, &big, true);
  EXPECT_EQ(qAlpha(big.pixel(1000, 900)), 255);
  EXPECT_EQ(applier.Filters().size(), 1u);
}

TEST_F(FilterChainTest, ANewInputIsLinkedBySetInputPicture) {
  auto sepia = std::make_shared<RbCISepiaTone>();
  RbCIFilterApplier applier(FxFixtures::Picture(64, 48, true), sepia);
  QImage second(30, 20, QImage::Format_ARGB32_Premultiplied);
  second.fill(Qt::black);
  applier.SetInputPicture(second);
  const QImage out = applier.ExecuteFilter(nullptr, false);
  ASSERT_EQ(out.size(), QSize(30, 20));
  EXPECT_EQ(qRed(out.pixel(10, 10)), 0);
  EXPECT_THROW(applier.SetInputPicture(QImage()), NilObjectException);
}

TEST_F(FilterChainTest, HsvAdjustIsTwoSubFiltersThatLeaveAPictureUnchanged) {
  RbCustomCIHSVAdjust hsv;
  ASSERT_EQ(hsv.Filters().size(), 2u);
  EXPECT_EQ(hsv.Filters()[0]->GetFilterName(), "CIHueAdjust");
  EXPECT_EQ(hsv.Filters()[1]->GetFilterName(), "CIColorControls");
  EXPECT_TRUE(hsv.GetSettings()->HasKey("class:RbCustomCIHSVAdjust"));
  EXPECT_TRUE(hsv.GetSettings()->HasKey("Filters.0"));
  EXPECT_TRUE(hsv.GetSettings()->HasKey("Filters.1"));
  EXPECT_EQ(hsv.DisplayName, QStringLiteral("色調の調整"));
  const QImage input = FxFixtures::Picture(64, 48, true).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  hsv.SetInputPicture(input);
  EXPECT_EQ(FxFixtures::Compare(hsv.GetOutputPicture(), input).largest, 0);

  hsv.InputHue(0.5);
  hsv.InputSat(1.5);
  hsv.InputVal(0.25);
  EXPECT_EQ(Number(*hsv.Filters()[0], "inputAngle"), 0.5);
  EXPECT_EQ(Number(*hsv.Filters()[1], "inputSaturation"), 1.5);
  EXPECT_EQ(Number(*hsv.Filters()[1], "inputBrightness"), 0.25);
  hsv.SetValueForKey(2.0, "inputSaturation");
  EXPECT_EQ(Number(*hsv.Filters()[0], "inputSaturation"), 2.0);
  EXPECT_THROW(hsv.SetValueForKey(1.0, "inputAngle", 2), OutOfBoundsException);
}

TEST_F(FilterChainTest, CompositesRebuildByAppendingTheArchivedSubFilters) {
  RbCICustom custom(QStringLiteral("mine"));
  custom.AppendWithFilterName("CIGaussianBlur");
  custom.AppendWithFilterName("CISepiaTone");
  custom.SetValueForKey(3.0, "inputRadius", 0);
  custom.SetValueForKey(0.5, "inputIntensity", 1);
  const auto read = std::dynamic_pointer_cast<RbCICustom>(ArchiveService::ObjByArchive(ArchiveService::ArchiveObj(custom)));
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->DisplayName.isEmpty());
  ASSERT_EQ(read->Filters().size(), 2u);
  EXPECT_EQ(read->Filters()[0]->Archive(), custom.Filters()[0]->Archive());
  EXPECT_EQ(read->Filters()[1]->Archive(), custom.Filters()[1]->Archive());

  RbCustomCIHSVAdjust hsv;
  hsv.InputHue(1.0);
  hsv.InputSat(0.2);
  const auto copy =
      std::dynamic_pointer_cast<RbCustomCIHSVAdjust>(ArchiveService::ObjByArchive(ArchiveService::ArchiveObj(hsv)));
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->Filters().size(), 4u);
  EXPECT_EQ(copy->Filters()[2]->Archive(), hsv.Filters()[0]->Archive());
  const QImage input = FxFixtures::Picture(64, 48, true);
  hsv.SetInputPicture(input);
  copy->SetInputPicture(input);
  EXPECT_EQ(FxFixtures::Compare(copy->GetOutputPicture(), hsv.GetOutputPicture()).largest, 0);

  // A gap ends the sub-filters.
  auto gapped = DictionaryServices::CreateSignedDict(custom);
  gapped->SetValue(QStringLiteral("Filters.0"), Variant(custom.Filters()[0]));
  gapped->SetValue(QStringLiteral("Filters.2"), Variant(custom.Filters()[1]));
  RbCICustom fromGap;
  fromGap.InitWithArchive(DictionaryServices::Dictionary_Description(gapped));
  EXPECT_EQ(fromGap.Filters().size(), 1u);

  RbCICustom empty(QStringLiteral("none"));
  EXPECT_THROW(empty.GetOutputCIImage(), OutOfBoundsException);
}
