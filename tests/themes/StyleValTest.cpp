/*
 * Pins down how theme text and stored values turn into numbers, colours and booleans, above all
 * for malformed or out-of-range input.
 */
#include "core/Exceptions.h"
#include "themes/ImagePatt.h"
#include "themes/StyleVal.h"
#include "themes/StyleValue.h"

#include <gtest/gtest.h>

namespace {

// Leading spaces are skipped and reading stops at the first character that does not fit, so "
// 12abc" gives 12 and "&h1G" gives 1. Text with no readable number gives 0.
TEST(StyleValTest, ReadsDecimalAndHexadecimalNumbers) {
  const std::pair<const char*, double> cases[] = {
      {"2.9", 2.9}, {"-1", -1},   {" 12abc", 12}, {"abc", 0},     {"", 0},       {"&h10", 16},
      {"&HfF", 255}, {"&h", 0},   {"&hG1", 0},    {"&h1G", 1},    {" &h20", 32}, {"1e3", 1000},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(StyleVal::Val(text), want) << text;
}

// The &c form needs six characters and ignores what follows them, while the comma form fills
// missing channels with 0, clamps 999 to 255 and -4 to 0, and cuts 12.7 to 12.
TEST(StyleValTest, ColourTexts) {
  EXPECT_EQ(ImagePatt::CreateColor("&cFF8000"), QColor(255, 128, 0));
  EXPECT_EQ(ImagePatt::CreateColor("&C00ff00xyz"), QColor(0, 255, 0));
  EXPECT_EQ(ImagePatt::CreateColor("&cGG0000"), QColor(0, 0, 0));
  EXPECT_EQ(ImagePatt::CreateColor("255,128,0"), QColor(255, 128, 0));
  EXPECT_EQ(ImagePatt::CreateColor("10"), QColor(10, 0, 0));
  EXPECT_EQ(ImagePatt::CreateColor("999,-4,12.7"), QColor(255, 0, 12));
  EXPECT_THROW(ImagePatt::CreateColor("&c12345"), OutOfBoundsException);
}

TEST(StyleValTest, ColoursAndIntegersConvertThroughTheArchivedValue) {
  const QColor translucent = QColor::fromRgba(qRgba(0x10, 0x20, 0x30, 0x40));
  const int64_t bits = StyleValueConv::ColorToInteger(translucent);
  EXPECT_EQ(bits, int64_t{0xBF102030});  // transparency 255 - 0x40 in the top byte
  EXPECT_EQ(StyleValueConv::IntegerToColor(bits), translucent);
  // A zero top byte means no transparency, so a plain RRGGBB number is an opaque colour.
  EXPECT_EQ(StyleValueConv::ToColor(StyleValue(int64_t{0x00FF8000})), QColor(255, 128, 0));
  // Too large a number stops at the limit instead of overflowing.
  EXPECT_EQ(StyleValueConv::ToInteger(StyleValue(1e300)), INT64_MAX);
  EXPECT_EQ(StyleValueConv::ToInteger(StyleValue(QStringLiteral("&h1F"))), 31);
  EXPECT_EQ(StyleValueConv::ToString(StyleValue(true)), "1");
  EXPECT_FALSE(StyleValueConv::ToBoolean(StyleValue(int64_t{1})));
}

}  // namespace
