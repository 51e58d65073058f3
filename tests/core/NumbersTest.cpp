/*
 * Compares number formatting, leading-number parsing and saturating integer casts with fixed
 * expected results.
 */
#include "core/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct FormatCase {
  double value;
  const char* pattern;
  const char* expected;
};

TEST(Numbers, FormatTable) {
  // Halves round away from zero: 0.25 in "0.0" gives 0.3. The rounding must go by the decimal
  // digits, as the double nearest to 2.675 lies slightly below it and still has to give 2.68. A
  // '#' before the point drops a lone zero, so the same 0.25 in "#####.0" is .3.
  const FormatCase cases[] = {
      {5000, "000,000,000", "000,005,000"},
      {750, "##,###,###.00", "750.00"},
      {1234567.891, "##,###,###.00", "1,234,567.89"},
      {12.34, "#####.0", "12.3"},
      {0.25, "#####.0", ".3"},
      {0.3, "#####.0", ".3"},
      {0.25, "####.0#", ".25"},
      {0.01, "0.0", "0.0"},
      {0.25, "0.0", "0.3"},
      {99.99, "##0.0", "100.0"},
      {2, "####.##", "2"},
      {5, "+###", "+5"},
      {-5, "+###", "-5"},
      {0, "+###", "0"},
      {-0.25, "#.#", "-.3"},
      {1536.0 / 1024, "####.0", "1.5"},
      {2.675, "0.00", "2.68"},
      {999999, "#,###", "999,999"},
      {1000000, "#,###", "1,000,000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Numbers::Format(c.value, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.expected))
        << c.value << " in " << c.pattern;
}

TEST(Numbers, ValReadsLeadingNumberOnly) {
  // The exponent belongs to the number, -12.7 times 10, and reading stops at the x. An e without
  // digits after it, as in "3e", is left unread.
  EXPECT_DOUBLE_EQ(Numbers::Val(QStringLiteral(" -12.7e1x")), -127);
  EXPECT_DOUBLE_EQ(Numbers::Val(QStringLiteral("abc")), 0);
  EXPECT_DOUBLE_EQ(Numbers::Val(QStringLiteral("")), 0);
  EXPECT_DOUBLE_EQ(Numbers::Val(QStringLiteral("12.5")), 12.5);
  EXPECT_DOUBLE_EQ(Numbers::Val(QStringLiteral("+.5")), 0.5);
  EXPECT_DOUBLE_EQ(Numbers::Val(QStringLiteral("3e")), 3);
  EXPECT_DOUBLE_EQ(Numbers::Val(QStringLiteral("-")), 0);
}

TEST(Numbers, CastsSaturateAndIgnoreNaN) {
  EXPECT_EQ(Numbers::ToInt64(std::nan("")), 0);
  EXPECT_EQ(Numbers::ToInt64(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Numbers::ToInt64(-1e300), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(Numbers::ToInt32(3e9), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Numbers::ToInt32(-2.9), -2);
}

}  // namespace
