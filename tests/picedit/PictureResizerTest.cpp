/*
 * Checks how a resize rule turns a picture into a canvas size and an image size, draws the result
 * or a smaller preview of it, and survives being archived and read back. The size tests call
 * GetSizeFor for the numbers alone and Resize for the pixels; a three-colour picture shows which
 * part was kept. Bad sizes and bad archives are expected to give a null picture or an unchanged
 * rule plus a log entry, so those tests hold a LogCapture from their first line and empty it with
 * Take between steps.
 */
#include "picedit/PicEditRegistration.h"
#include "picedit/PictureResizer.h"

#include "core/ArchiveService.h"
#include "core/DictionaryServices.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QColor>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace {

using Method = PictureResizer::eResizeMethod;
using Unit = PictureResizer::eUnit;
using Clip = PictureResizer::eClipMethod;

// 400 x 200 in three upright bands: red (columns 0-99), green (100-299), blue (300-399), so
// what a fit keeps or cuts off shows in its colours.
QImage Bands() {
  QImage picture(400, 200, QImage::Format_ARGB32_Premultiplied);
  for (int x = 0; x < 400; ++x) {
    const QRgb colour = x < 100 ? qRgb(255, 0, 0) : x < 300 ? qRgb(0, 255, 0) : qRgb(0, 0, 255);
    for (int y = 0; y < 200; ++y) picture.setPixel(x, y, colour);
  }
  return picture;
}

// Both sizes start at -9, a value no rule here produces, so a caller can tell "GetSizeFor wrote
// nothing" from "GetSizeFor answered 0".
Coordinates::sSize CanvasOf(const PictureResizer& rule, const QImage& picture) {
  Coordinates::sSize canvas{-9, -9}, image{-9, -9};
  rule.GetSizeFor(picture, canvas, image);
  return canvas;
}

// The colours at the columns xs of row y: r, g, b, "." for transparent, "?" for a blend.
QString BandColours(const QImage& picture, int y, std::initializer_list<int> xs) {
  QString row;
  for (const int x : xs) {
    const QRgb p = picture.pixel(x, y);
    // Alpha is tested first, because a transparent premultiplied pixel has no colour to judge. The
    // limits 200 and 50 tolerate slight smoothing, while an even mix of two bands, about 127 in
    // each channel, falls through to "?".
    row += qAlpha(p) == 0                      ? QLatin1Char('.')
           : qRed(p) > 200 && qGreen(p) < 50   ? QLatin1Char('r')
           : qGreen(p) > 200 && qRed(p) < 50   ? QLatin1Char('g')
           : qBlue(p) > 200 && qGreen(p) < 50  ? QLatin1Char('b')
                                               : QLatin1Char('?');
  }
  return row;
}

TEST(PictureResizerTest, MethodsAndCanvasRulesOnAPixelBox) {
  const QImage source = Bands();
  const struct {
    Method method;
    Clip clip;
    Coordinates::sSize canvas, image;
    // BandColours along the middle row at x = 2, the canvas centre, and 3 from the right edge.
    const char* middleRow;
  } cases[] = {
      {Method::FitInBox, Clip::None, {100, 100}, {100, 100}, "rgb"},
      {Method::FitInBox, Clip::Trim, {100, 100}, {100, 100}, "rgb"},
      {Method::FitInBox, Clip::Extend, {100, 100}, {100, 100}, "rgb"},
      {Method::MaxBox, Clip::None, {100, 100}, {100, 50}, "rgb"},
      {Method::MaxBox, Clip::Trim, {100, 50}, {100, 50}, "rgb"},
      {Method::MaxBox, Clip::Extend, {100, 100}, {100, 50}, "rgb"},
      {Method::MinBox, Clip::None, {100, 100}, {200, 100}, "ggg"},
      {Method::MinBox, Clip::Trim, {100, 100}, {200, 100}, "ggg"},
      {Method::MinBox, Clip::Extend, {200, 100}, {200, 100}, "rgb"},
  };
  // For the 400 x 200 source the box gives the factors 100/400 = 0.25 and 100/200 = 0.5. MaxBox
  // takes the smaller one (100 x 50), MinBox the larger (200 x 100), and FitInBox uses each on its
  // own side. Trim then cuts the canvas down to the image where the image is smaller, and Extend
  // grows it where the image is larger. MinBox without Extend shows only the middle 100 of 200
  // columns, which are source columns 100 to 299, hence "ggg".
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << int(c.method) << " clip " << int(c.clip));
    const PictureResizer rule(100, 100, c.method, Unit::Pixel, c.clip);
    Coordinates::sSize canvas, image;
    rule.GetSizeFor(source, canvas, image);
    EXPECT_EQ(canvas, c.canvas);
    EXPECT_EQ(image, c.image);
    const QImage result = rule.Resize(source);
    // Stops the test on a wrong size, since the pixel reads below rely on these dimensions.
    ASSERT_EQ(result.size(), QSize(int(c.canvas.w), int(c.canvas.h)));
    EXPECT_EQ(result.format(), QImage::Format_ARGB32_Premultiplied);
    const int w = result.width();
    EXPECT_EQ(BandColours(result, result.height() / 2, {2, w / 2, w - 3}), QString::fromLatin1(c.middleRow));
  }
  // MaxBox on the box: the picture at (0, 25), transparent bands above and below.
  const QImage banded = PictureResizer(100, 100, Method::MaxBox, Unit::Pixel, Clip::None).Resize(source);
  // The image is 50 rows high on a canvas of 100, so (100 - 50) / 2 = 25 rows stay free on each
  // side. The four reads sit directly on both sides of the two edges and catch an offset of a
  // single row.
  EXPECT_EQ(qAlpha(banded.pixel(50, 24)), 0);
  EXPECT_EQ(qAlpha(banded.pixel(50, 25)), 255);
  EXPECT_EQ(qAlpha(banded.pixel(50, 74)), 255);
  EXPECT_EQ(qAlpha(banded.pixel(50, 75)), 0);
  // The source is never changed.
  EXPECT_EQ(source, Bands());
}

TEST(PictureResizerTest, PercentRoundingTheMaximumRuleAndTheNeutralRule) {
  // Half of 401 is 200.5 and half of 301 is 150.5; adding 0.5 and truncating gives 201 and 151.
  EXPECT_EQ(CanvasOf(PictureResizer(50, 50), QImage(401, 301, QImage::Format_ARGB32_Premultiplied)),
            (Coordinates::sSize{201, 151}));

  // The third argument is true, yet OnlyCondense is expected to be false on the rule that comes
  // back.
  const PictureResizer max = PictureResizer::CreateMaxPixelResizer(200, 190, true);
  EXPECT_EQ(max.ResizeMethod, Method::MaxBox);
  EXPECT_EQ(max.ClipMethod, Clip::Trim);
  EXPECT_EQ(max.Unit, Unit::Pixel);
  EXPECT_FALSE(max.OnlyCondense);
  // The factors are 200/3000 = 0.067 and 190/2000 = 0.095; the smaller one gives a height of
  // 133.3, rounded to 133.
  EXPECT_EQ(max.Resize(QImage(3000, 2000, QImage::Format_RGB32)).size(), QSize(200, 133));
  // A smaller picture is enlarged to the box, whatever the flag says.
  EXPECT_EQ(max.Resize(QImage(100, 50, QImage::Format_RGB32)).size(), QSize(200, 100));

  // Adding 0.5 and truncating, also below zero.
  const struct {
    double width;
    int64_t rounded;
  } rounding[] = {{2.5, 3}, {2.49, 2}, {-0.7, 0}, {-1.6, -1}, {std::nan(""), 0}, {1e300, INT64_MAX}};
  // Worked through: 2.49 + 0.5 = 2.99 becomes 2, -0.7 + 0.5 = -0.2 becomes 0, and -1.6 + 0.5 =
  // -1.1 becomes -1. NaN and 1e300 need answers of their own, because converting them directly to
  // an integer is undefined in C++.
  for (const auto& r : rounding)
    EXPECT_EQ(CanvasOf(PictureResizer(r.width, 10, Method::FitInBox, Unit::Pixel), Bands()).w, r.rounded) << r.width;
  // With a null picture GetSizeFor leaves its output arguments as they were.
  EXPECT_EQ(CanvasOf(PictureResizer(), QImage()), (Coordinates::sSize{-9, -9}));

  // Position, colour and alpha differ from pixel to pixel, so a shift, a smoothing pass or a lost
  // alpha would break the exact comparison. setPixel stores the value unconverted in this format,
  // which is why it is premultiplied by hand.
  QImage numbered(7, 5, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) numbered.setPixel(x, y, qPremultiply(qRgba(x * 30, y * 40, 99, 50 + x * 20)));
  EXPECT_EQ(PictureResizer().Resize(numbered), numbered);
}

TEST(PictureResizerTest, SizesOutOfRangeAreLoggedAndMakeNothing) {
  TestSupport::LogCapture log;
  const QImage square(100, 100, QImage::Format_ARGB32_Premultiplied);
  // 0.1 percent of 100 is 0.1, and 0.1 + 0.5 truncates to 0, so the height vanishes while the
  // width stays 100.
  EXPECT_TRUE(PictureResizer(100, 0.1).Resize(square).isNull());
  EXPECT_EQ(log.Take("!"),
            QStringList{QStringLiteral("!PictureResizer|Invalid Size : CSize=[[w=100,h=0]],ISize=[[w=100,h=0]]")});

  // A source of one pixel and a height of 1 keep the result small in memory even at the largest
  // permitted width. 32767 is the last side accepted; 32768 is refused.
  const QImage line(1, 1, QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(PictureResizer(32767, 1, Method::FitInBox, Unit::Pixel).Resize(line).width(), 32767);
  EXPECT_TRUE(PictureResizer(32768, 1, Method::FitInBox, Unit::Pixel).Resize(line).isNull());
  // A unit or method outside its list gives empty sizes.
  EXPECT_TRUE(PictureResizer(100, 100, Method::FitInBox, Unit(7)).Resize(square).isNull());
  EXPECT_TRUE(PictureResizer(100, 100, Method(5), Unit::Pixel).Resize(square).isNull());
  // NaN rounds to a width of 0 and is then refused like any other empty size.
  EXPECT_TRUE(PictureResizer(std::nan(""), 100).Resize(square).isNull());
  // One entry each for the width 32768, the unknown unit, the unknown method and NaN. The first
  // entry was already taken above, and the accepted 32767 adds none.
  EXPECT_EQ(log.Take("!PictureResizer|Invalid Size").size(), 4);
  // No picture: nothing to log.
  EXPECT_TRUE(PictureResizer().Resize(QImage()).isNull());
  EXPECT_TRUE(log.Take("!").isEmpty());
}

TEST(PictureResizerTest, PreviewIsTheResultDrawnSmaller) {
  const QImage source = Bands();
  // 400 percent of 400 x 200 is 1600 x 800, and a preview scale of 0.1 brings that to 160 x 80.
  // The colour borders then lie at columns 40 and 120, well away from the columns read.
  const PictureResizer rule(400, 400, Method::MinBox, Unit::Percent, Clip::None);
  ASSERT_EQ(CanvasOf(rule, source), (Coordinates::sSize{1600, 800}));
  const QImage preview = rule.Preview(source, 0.1);
  ASSERT_EQ(preview.size(), QSize(160, 80));
  EXPECT_EQ(BandColours(preview, 40, {2, 80, 157}), QStringLiteral("rgb"));
  // MaxBox with a margin keeps it at the same place, scaled.
  const QImage margins = PictureResizer(100, 100, Method::MaxBox, Unit::Pixel).Preview(source, 0.5);
  ASSERT_EQ(margins.size(), QSize(50, 50));
  // The margin of 25 rows becomes 12.5 at half scale. Row 12 may therefore be a blend, so the rows
  // on either side of it are read.
  EXPECT_EQ(qAlpha(margins.pixel(25, 11)), 0);
  EXPECT_EQ(qAlpha(margins.pixel(25, 13)), 255);
}

TEST(PictureResizerTest, ArchiveRestoresEveryPropertyBitForBit) {
  // Comes before the nested read at the end, which has to make the object again from its class
  // name.
  PicEditRegistration::Register();
  // Neither 1/3 nor 0.1 + 0.2 has a short exact decimal form, so an archive that dropped digits
  // would change their bits.
  PictureResizer rule(1.0 / 3.0, 0.1 + 0.2, Method::MinBox, Unit::Pixel, Clip::Extend);
  rule.OnlyCondense = true;
  const auto dict = rule.ArchiveAsDict();
  QStringList keys;
  for (int64_t i = 0; i < dict->Count(); ++i) keys << dict->Key(i).ToString();
  // The order matters as well as the names: a reader that stops at a missing key has already taken
  // over the values before it.
  EXPECT_EQ(keys, (QStringList{"class:PictureResizer", "ClipMethod", "ResizeMethod", "Unit", "Width", "Height",
                               "OnlyCondense"}));
  EXPECT_EQ(dict->Value("Unit").Kind(), VarKind::Int64);
  EXPECT_EQ(dict->Value("Width").Kind(), VarKind::Double);

  // Starts from other sizes, so a read that did nothing could not pass.
  PictureResizer back(5, 6);
  back.InitWithArchive(rule.Archive());
  EXPECT_EQ(back.ResizeMethod, Method::MinBox);
  EXPECT_EQ(back.Unit, Unit::Pixel);
  EXPECT_EQ(back.ClipMethod, Clip::Extend);
  EXPECT_EQ(std::bit_cast<uint64_t>(back.Width), std::bit_cast<uint64_t>(1.0 / 3.0));
  EXPECT_EQ(std::bit_cast<uint64_t>(back.Height), std::bit_cast<uint64_t>(0.1 + 0.2));
  EXPECT_TRUE(back.OnlyCondense);

  // Inside another archive the rule is written under its class name and made again by it.
  auto outer = Dictionary::Create();
  outer->SetValue("rule", std::make_shared<PictureResizer>(rule));
  const auto read = DictionaryServices::Dictionary_InitDictWithArchive(DictionaryServices::Dictionary_Description(outer));
  const auto made = read->Value("rule").ToObjectAs<PictureResizer>();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->Width, rule.Width);
}

TEST(PictureResizerTest, ForeignOrBrokenArchivesAreLoggedNotThrown) {
  TestSupport::LogCapture log;
  const auto unchanged = [](const PictureResizer& r) {
    return r.Width == 7 && r.Height == 8 && r.ResizeMethod == Method::MaxBox && r.Unit == Unit::Pixel &&
           r.ClipMethod == Clip::Trim;
  };
  // The signature names another class. Its Width of 1 would replace the 7 if the rule read the
  // values without checking the name.
  auto foreign = DictionaryServices::CreateSignedDict(QStringLiteral("TPicEditResizer"));
  foreign->SetValue("Width", 1.0);
  for (const QByteArray& archive : {DictionaryServices::Dictionary_Description(foreign), QByteArray()}) {
    PictureResizer rule(7, 8, Method::MaxBox, Unit::Pixel, Clip::Trim);
    rule.InitWithArchive(archive);
    EXPECT_TRUE(unchanged(rule));
    EXPECT_EQ(log.Take("!"), QStringList{QStringLiteral("!PictureResizer|Invalid archived string.")});
  }

  // Damaged bytes: nothing read.
  PictureResizer damaged(7, 8, Method::MaxBox, Unit::Pixel, Clip::Trim);
  // The length is passed explicitly because the bytes contain zeros, at the first of which a plain
  // C string would end.
  damaged.InitWithArchive(QByteArray("\x30\x00\x00\x00\x84\x03", 6));
  EXPECT_TRUE(unchanged(damaged));
  EXPECT_EQ(log.Take("!PictureResizer|Invalid archived string : ").size(), 1);

  // A missing "Height": what came before it is read, the rest stays.
  const auto partial = PictureResizer(3, 4, Method::MinBox, Unit::Percent, Clip::Extend).ArchiveAsDict();
  partial->Remove("Height");
  // Reading stops at the gap: ClipMethod, ResizeMethod, Unit and Width come from the archive,
  // Height keeps its 8, and OnlyCondense, which is stored after Height, keeps the value set here.
  PictureResizer rule(7, 8, Method::MaxBox, Unit::Pixel, Clip::Trim);
  rule.OnlyCondense = true;
  rule.InitWithArchiveDict(partial);
  EXPECT_EQ(rule.ClipMethod, Clip::Extend);
  EXPECT_EQ(rule.ResizeMethod, Method::MinBox);
  EXPECT_EQ(rule.Unit, Unit::Percent);
  EXPECT_EQ(rule.Width, 3);
  EXPECT_EQ(rule.Height, 8);
  EXPECT_TRUE(rule.OnlyCondense);
  EXPECT_EQ(log.Take("!"), QStringList{QStringLiteral("!PictureResizer|Invalid archived string : ")});
}

}  // namespace
