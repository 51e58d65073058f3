// The filter wrapper and the filter classes: what they record, archive and rebuild, how they
// place relative points, and the output size limits.
#include "Fixtures.h"

#include "core/ArchiveService.h"
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"
#include "coreimage/CoreImageRegistration.h"
#include "coreimage/RbCIFilterClasses.h"

#include "viewer/ViewerServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

using RbCoreImage::PointVector;
using RbCoreImage::RbCIFilter;

// GoogleTest runs SetUp before each test, so Register is called many times in one process and has
// to bear repetition. The tests watch two places: the settings a wrapper records, which go into
// its archive, and the engine filter behind GetFilter.
class FilterModelTest : public testing::Test {
 protected:
  // Archives of filters carry points, which are made by class name.
  void SetUp() override { CoreImageRegistration::Register(); }
};

namespace {

QPointF Sent(const RbCIFilter& filter, const QString& key) { return filter.GetFilter()->GetValue(key).ToVector(); }

// Gives null both when the factory makes nothing for the name and when what it makes is no
// RbCIFilter, so callers assert the result before using it.
std::shared_ptr<RbCIFilter> Make(const QString& className) {
  return std::dynamic_pointer_cast<RbCIFilter>(PictureEditService::Get()->MakeCoreImageFilter(className));
}

// Gives every parameter of the filter's table a value other than its default, through the
// recording setters, so that nothing a rebuild leaves at its default can pass for restored.
void SetEveryParameter(RbCIFilter& filter) {
  int n = 0;
  for (const fx::ParamInfo& row : fx::Filter::Parameters(filter.GetFilterName())) {
    const QString key = QString::fromLatin1(row.key.data(), qsizetype(row.key.size()));
    ++n;
    switch (row.kind) {
      case fx::Kind::Double:
        // The 0.1 keeps the value off the default and the sevenths give it a long binary fraction:
        // a first row with a default of 10 gets about 10.242857. An archive that rounded numbers
        // would fail the bitwise comparison in EveryClassRebuildsFromItsArchiveByName.
        filter.SetValueForKey(row.def[0] + 0.1 + n / 7.0, key);
        break;
      case fx::Kind::Color:
        filter.SetValueForKey(QColor(10 * n, 200, 30), key);
        break;
      case fx::Kind::Text:
        filter.SetValueForKey(QStringLiteral("t%1").arg(n), key);
        break;
      case fx::Kind::Vector:
        // The flag alternates with the row: row 1 gives (0.25, 0.5) in pixels, row 2 gives (0.5,
        // 0.5) relative.
        filter.SetValueForKey(std::make_shared<PointVector>(0.25f * n, 0.5f, n % 2 == 0), key);
        break;
      default:
        break;  // images and transforms are not recorded
    }
  }
}

}  // namespace

// A filter whose parameters were not set archives just three entries, without the engine's
// defaults. Their order counts too: signature first, then the two names.
TEST_F(FilterModelTest, ANewBloomIsBoundAndArchivesItsSignatureAndNames) {
  RbCIBloom bloom;
  EXPECT_EQ(bloom.GetFilterName(), "CIBloom");
  EXPECT_EQ(bloom.DisplayName, QStringLiteral("光彩"));
  const auto d = DictionaryServices::Dictionary_InitDictWithArchive(bloom.Archive());
  ASSERT_TRUE(d);
  ASSERT_EQ(d->Count(), 3);
  EXPECT_EQ(d->Key(0).ToString(), "class:RbCIBloom");
  EXPECT_TRUE(d->ValueAt(0).ToBoolean());
  EXPECT_EQ(d->Key(1).ToString(), "FilterName");
  EXPECT_EQ(d->ValueAt(1).ToString(), "CIBloom");
  EXPECT_EQ(d->Key(2).ToString(), "DisplayName");
  EXPECT_EQ(d->ValueAt(2).ToString(), QStringLiteral("光彩"));
}

TEST_F(FilterModelTest, NumberSettersRecordDoubles) {
  RbCIBloom bloom;
  bloom.inputRadius(2.5f);
  RbCIColorPosterize posterize;
  posterize.inputLevels(6);
  RbCICrystallize crystallize;
  crystallize.inputRadius(20);
  for (const auto& [filter, key, expected] : {std::tuple<RbCIFilter*, QString, double>{&bloom, "inputRadius", 2.5},
                                             {&posterize, "inputLevels", 6.0},
                                             {&crystallize, "inputRadius", 20.0}}) {
    const Variant recorded = filter->GetSettings()->Value(key);
    EXPECT_EQ(recorded.Kind(), VarKind::Double) << key.toStdString();
    EXPECT_EQ(recorded.ToDouble(), expected);
    EXPECT_EQ(filter->GetFilter()->GetValue(key).ToDouble(), expected);
  }
}

TEST_F(FilterModelTest, RelativePointsFollowTheInputAndPixelPointsStay) {
  RbCICrystallize crystallize;
  crystallize.inputCenter(0.5f, 0.5f);
  crystallize.SetInputPicture(FxFixtures::Picture(100, 50, true));
  crystallize.GetOutputCIImage();
  EXPECT_EQ(Sent(crystallize, "inputCenter"), QPointF(50, 25));

  RbCIZoomBlur zoom;
  zoom.inputCenter(0.5f, 0.5f, true);
  // Without an input there is no size to multiply by, and the engine holds (0, 0).
  EXPECT_EQ(Sent(zoom, "inputCenter"), QPointF(0, 0));
  zoom.SetInputPicture(FxFixtures::Picture(640, 480, true));
  zoom.GetOutputCIImage();
  EXPECT_EQ(Sent(zoom, "inputCenter"), QPointF(320, 240));

  RbCIPixellate pixellate;
  pixellate.inputCenter(12, 34, false);
  pixellate.SetInputPicture(FxFixtures::Picture(640, 480, true));
  pixellate.GetOutputCIImage();
  EXPECT_EQ(Sent(pixellate, "inputCenter"), QPointF(12, 34));
}

TEST_F(FilterModelTest, PointVectorArchivesSeventeenLittleEndianBytes) {
  PointVector point(0.5f, 0.25f, true);
  // Eight bytes for x, eight for y and one for the flag; the coordinates are stored as doubles
  // although they are set as floats.
  const QByteArray expected = QByteArray::fromHex("000000000000E03F000000000000D03F01");
  EXPECT_EQ(point.Archive(), expected);

  RbCIKaleidoscope kaleidoscope;
  kaleidoscope.inputCenter(0.5f, 0.25f, true);
  EXPECT_TRUE(kaleidoscope.Archive().contains("RbCoreImage.PointVector:" + expected));

  // One byte short of the full 17, with the flag cut off: the point must still read as it did
  // before.
  point.InitWithArchive(expected.left(16));
  EXPECT_EQ(point.x, 0.5f);
  EXPECT_EQ(point.y, 0.25f);
  EXPECT_TRUE(point.IsRelative);
  PointVector read;
  read.InitWithArchive(QByteArray::fromHex("000000000000F0BF000000000000244000"));
  EXPECT_EQ(read.x, -1.0f);
  EXPECT_EQ(read.y, 10.0f);
  EXPECT_FALSE(read.IsRelative);
}

TEST_F(FilterModelTest, EveryClassRebuildsFromItsArchiveByName) {
  for (const QString& className : RbCIFilterClassNames()) {
    SCOPED_TRACE(className.toStdString());
    const std::shared_ptr<RbCIFilter> filter = Make(className);
    ASSERT_TRUE(filter);
    SetEveryParameter(*filter);
    // ArchiveObj puts the class name before the archive and ObjByArchive makes the object from
    // that name, which is why the classes have to be registered first.
    const std::shared_ptr<Object> made = ArchiveService::ObjByArchive(ArchiveService::ArchiveObj(*filter));
    const auto rebuilt = std::dynamic_pointer_cast<RbCIFilter>(made);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->FullTypeName(), className);
    EXPECT_EQ(rebuilt->GetFilterName(), filter->GetFilterName());
    EXPECT_EQ(rebuilt->DisplayName, filter->DisplayName);
    EXPECT_EQ(rebuilt->Archive(), filter->Archive());
    const auto& original = *filter->GetSettings();
    // Equal counts rule out extra entries, which the loop would miss because it looks up the
    // original's keys only.
    ASSERT_EQ(rebuilt->GetSettings()->Count(), original.Count());
    for (int64_t i = 0; i < original.Count(); ++i) {
      const Variant value = rebuilt->GetSettings()->Value(original.Key(i));
      const Variant& was = original.ValueRef(i);
      ASSERT_EQ(value.Kind(), was.Kind()) << original.Key(i).ToString().toStdString();
      if (was.Kind() == VarKind::Double) {
        const double a = value.ToDouble(), b = was.ToDouble();
        // Compares bit patterns, so that a loss in the last binary place fails, as would a zero of
        // the other sign.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
        EXPECT_EQ(rebuilt->GetFilter()->GetValue(original.Key(i).ToString()).ToDouble(), b);
      }
      if (was.Kind() == VarKind::Colour) {
        EXPECT_EQ(value.ToColour(), was.ToColour());
      }
      if (was.Kind() == VarKind::Text) {
        EXPECT_EQ(value.ToString(), was.ToString());
      }
      if (auto point = was.IsObject() ? was.ToObjectAs<PointVector>() : nullptr) {
        const auto back = value.ToObjectAs<PointVector>();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Archive(), point->Archive());
      }
    }
  }
  EXPECT_FALSE(ArchiveService::ObjByArchive("RbCINope:" + RbCIBloom().Archive()));
}

TEST_F(FilterModelTest, ArchivesThatDoNotFitChangeNothing) {
  RbCIBloom bloom;
  bloom.inputRadius(3);
  const QByteArray before = bloom.Archive();

  RbCIGloom gloom;
  gloom.inputRadius(7);
  bloom.InitWithArchive(gloom.Archive());
  EXPECT_EQ(bloom.Archive(), before);
  bloom.InitWithArchive(QByteArray());
  EXPECT_EQ(bloom.Archive(), before);

  // The dictionary starts with bloom's own signature, so it gets past the class check and fails on
  // the absent DisplayName. CIGloom and the radius of 9 would show up in the checks below if
  // anything were taken over before the exception.
  const auto noDisplay = DictionaryServices::CreateSignedDict(bloom);
  noDisplay->SetValue(QStringLiteral("FilterName"), QStringLiteral("CIGloom"));
  noDisplay->SetValue(QStringLiteral("inputRadius"), 9.0);
  EXPECT_THROW(bloom.InitWithArchive(DictionaryServices::Dictionary_Description(noDisplay)), KeyNotFoundException);
  EXPECT_EQ(bloom.Archive(), before);
  EXPECT_EQ(bloom.GetFilterName(), "CIBloom");

  // An empty key records nothing. SetDefaults then resets the engine filter but leaves the
  // recorded settings, so the archive still carries radius 3 while the engine reads 10.
  bloom.SetValueForKey(1.5, QString());
  bloom.SetDefaults();
  EXPECT_EQ(bloom.Archive(), before);
  EXPECT_EQ(bloom.GetFilter()->GetValue("inputRadius").ToDouble(), 10.0);  // the engine's default

  RbCIAffineTransform affine;
  const QByteArray unset = affine.Archive();
  // Transforms go to the engine filter only, so a rebuilt affine filter does not get its transform
  // from the archive.
  affine.inputTransform(QTransform::fromScale(2, 2));
  EXPECT_EQ(affine.Archive(), unset);
  EXPECT_THROW(affine.inputTransform(std::nullopt), NilObjectException);
}

TEST_F(FilterModelTest, AnUnknownFilterNameThrowsAndKeepsTheSettings) {
  RbCIBloom bloom;
  bloom.inputIntensity(0.75f);
  const QByteArray before = bloom.Archive();
  // The new name is in place by the time the lookup fails, while DisplayName and the settings are
  // untouched: GetFilterName then gives CINope, yet the archive still says CIBloom.
  EXPECT_THROW(bloom.InitWithFilterName("CINope", "x"), KeyNotFoundException);
  EXPECT_EQ(bloom.GetFilterName(), "CINope");
  EXPECT_EQ(bloom.DisplayName, QStringLiteral("光彩"));
  EXPECT_EQ(bloom.Archive(), before);

  RbCIFilter unbound;
  EXPECT_THROW(unbound.SetValueForKey(1.0, "inputRadius"), NilObjectException);
}

TEST_F(FilterModelTest, OutputsWiderThan32000PixelsOrBelowOnePixelAreNotDrawn) {
  const QImage input = FxFixtures::Picture(100, 1, true);
  struct Case {
    double scale;
    bool pictured;
    bool plotted;
  };
  // On a picture 100 wide, 320 gives exactly 32000 pixels and is still drawn, 320.005 gives
  // 32000.5 and is refused, and 0.005 leaves half a pixel.
  for (const Case& c : {Case{320, true, true}, Case{320.005, false, false}, Case{0.005, false, false}}) {
    SCOPED_TRACE(c.scale);
    RbCIAffineTransform affine;
    affine.inputTransform(QTransform::fromScale(c.scale, c.scale));
    affine.SetInputPicture(input);
    const QImage picture = affine.GetOutputPicture();
    EXPECT_EQ(!picture.isNull(), c.pictured);
    if (c.pictured) {
      EXPECT_EQ(picture.width(), 32000);
    }
    QImage target(8, 8, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    affine.PlotOutputAtPoint(fx::Context(), target, 0, 0);
    // The target starts clear, so a nonzero pixel means something was drawn; opaque black counts
    // too, because its alpha is set.
    EXPECT_EQ(target.pixel(0, 7) != 0, c.plotted);
  }
}

// Walks the menu's own table, so a command added there with a class the factory does not know
// fails here. For the unknown name at the end the factory must return null.
TEST_F(FilterModelTest, TheFactoryMakesEveryMenuFilterClass) {
  for (const PictureEditService::CoreImageCommand& command : PictureEditService::CoreImageCommands()) {
    const auto made = Make(QString::fromLatin1(command.filterClass));
    ASSERT_TRUE(made) << command.filterClass;
    EXPECT_EQ(made->FullTypeName(), command.filterClass);
  }
  EXPECT_FALSE(PictureEditService::Get()->MakeCoreImageFilter("RbCINope"));
}
