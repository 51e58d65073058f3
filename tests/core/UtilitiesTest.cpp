/*
 * Checks small value helpers: size and Boolean texts, string comparison and slicing, argument
 * packing and clamping. The tests share no fixture or state, so their order does not matter. Many
 * walk a table of inputs and expected results and stream the input into the failure message, which
 * tells a failing row from its neighbours. The sort-key test instead works out its expected order
 * by a second, slower method.
 */
#include "core/ArrayUtil.h"
#include "core/Math.h"
#include "core/StringUtil.h"
#include "core/TypeExchanger.h"

#include <gtest/gtest.h>

namespace {

// A size moves to the next unit only when it exceeds 1024 of the current one: 1024 stays in bytes,
// while 1025 / 1024 = 1.001 shows as "1.0KB". GB is the last unit, so 5 << 40 bytes gives 5 * 1024
// = "5120.0GB".
TEST(TypeExchanger, SizeTexts) {
  const struct {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "-"},
      {-5, "-"},
      {1, "1.0Byte"},
      {512, "512.0Byte"},
      {1024, "1024.0Byte"},
      {1025, "1.0KB"},
      {1536, "1.5KB"},
      {1048576, "1024.0KB"},
      {1048577, "1.0MB"},
      {1073741824, "1024.0MB"},
      {1610612736, "1.5GB"},
      {int64_t{5} << 40, "5120.0GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(TypeExchanger::TCast_MakeSizeStr(c.bytes), c.text) << c.bytes;
  // The pattern sets the number of decimals and the value is rounded, not cut: 1536 / 1024 = 1.5
  // becomes "2KB", and 1300 / 1024 = 1.2695 becomes "1.27KB".
  EXPECT_EQ(TypeExchanger::TCast_MakeSizeStr(1536, "####"), "2KB");
  EXPECT_EQ(TypeExchanger::TCast_MakeSizeStr(1300, "####.##"), "1.27KB");
}

TEST(TypeExchanger, Booleans) {
  EXPECT_EQ(TypeExchanger::TCast_ChangeBoolToStr(true), "True");
  EXPECT_EQ(TypeExchanger::TCast_ChangeBoolToStr(false), "False");
  for (const char* yes : {"true", "True", "TRUE", "tRuE"}) EXPECT_TRUE(TypeExchanger::TCast_ChangeStrToBool(yes)) << yes;
  // Blanks are not trimmed, and a text other than the word itself is false, not an error.
  for (const char* no : {" true", "true ", "1", "yes", "", "False"}) {
    EXPECT_FALSE(TypeExchanger::TCast_ChangeStrToBool(no)) << no;
  }
}

TEST(StringUtil, EqualsIgnoresCase) {
  EXPECT_TRUE(StringUtil::Equals("abc", "ABC"));
  EXPECT_TRUE(StringUtil::Equals(QString::fromUtf8("Straße"), QString::fromUtf8("STRAßE")));
  EXPECT_TRUE(StringUtil::Equals(QString::fromUtf8("ÄÖÜ"), QString::fromUtf8("äöü")));
  EXPECT_FALSE(StringUtil::Equals("abc", "abd"));
  EXPECT_FALSE(StringUtil::Equals("abc", "abc "));
}

TEST(StringUtil, NormalizedStringIsDecomposed) {
  const QString composed = QString(QChar(0x00E9));
  const QString decomposed = QStringLiteral("e") + QChar(0x0301);
  EXPECT_EQ(StringUtil::GetNormalizedString(composed), decomposed);
  // Text that is already decomposed must come back unchanged, so normalizing twice equals
  // normalizing once.
  EXPECT_EQ(StringUtil::GetNormalizedString(decomposed), decomposed);
  // Japanese voiced kana decompose too (ガ -> カ + U+3099).
  EXPECT_EQ(StringUtil::GetNormalizedString(QString(QChar(0x30AC))), QString(QChar(0x30AB)) + QChar(0x3099));
}

// The keys order texts as their case-folded code points do, compared one by one: the order
// folder listings and name sorts show. Written out here the slow, obvious way as the oracle.
TEST(StringUtil, CaseFoldedKeysOrderByFoldedCodePoints) {
  // Decoding first turns malformed bytes into U+FFFD, and toUcs4 joins surrogate pairs, so each
  // element compared is a whole character.
  const auto folded = [](const QByteArray& utf8) {
    std::u32string out;
    for (char32_t cp : QString::fromUtf8(utf8).toUcs4()) out.push_back(QChar::toCaseFolded(cp));
    return out;
  };
  const QByteArray names[] = {
      "a", "A", "ab", "AB", "b", "B10", "b2", "_", "~", "Z", "z",
      "\xC3\x84", "\xC3\xA4" "b", "Stra\xC3\x9F" "e", "STRASSE", "\xCE\xA3", "\xCF\x83", "\xCF\x82",  // Ä äb Straße Σ σ ς
      "\xEF\xBC\xA1", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" "a",  // U+FF21 before U+1F600, unlike UTF-16
      "bad\xFF", "bad\xC3", "\xE3\x82\xAC",  // bytes that are no UTF-8; a Japanese kana
  };
  for (const QByteArray& a : names) {
    for (const QByteArray& b : names) {
      const std::string ka = StringUtil::CaseFoldedKey(std::string_view(a.constData(), size_t(a.size())));
      const std::string kb = StringUtil::CaseFoldedKey(std::string_view(b.constData(), size_t(b.size())));
      const int expected = folded(a).compare(folded(b));
      const int got = ka.compare(kb);
      // compare() promises only a sign, so both results are reduced to -1, 0 or 1. Each name also
      // meets itself and its other-case twin, where 0 demands identical keys.
      EXPECT_EQ((got > 0) - (got < 0), (expected > 0) - (expected < 0)) << a.toStdString() << " / " << b.toStdString();
      // Both overloads must give the same key, or keys built from bytes and from QString could not
      // be mixed.
      EXPECT_EQ(ka, StringUtil::CaseFoldedKey(QString::fromUtf8(a)));
    }
  }
  EXPECT_EQ(StringUtil::CaseFoldedKey(std::string_view("IMG_0001.JPG")), "img_0001.jpg");
}

// A surrogate pair is one character and is never split; a lone surrogate counts as one.
TEST(StringUtil, CodePointSlicesNeverSplitASurrogatePair) {
  const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, two UTF-16 units
  const QString text = QStringLiteral("a") + face + QStringLiteral("b");
  const QString lone = QString(QChar(0xD800)) + QStringLiteral("x");
  // n counts code points: "a", the face and "b" are three, though they fill four UTF-16 units. A
  // count past the end returns the whole text; zero or less returns an empty one.
  const struct {
    QString text;
    int64_t n;
    QString left, right;
  } cases[] = {
      {text, 2, QStringLiteral("a") + face, face + QStringLiteral("b")},
      {text, 1, QStringLiteral("a"), QStringLiteral("b")},
      {text, 3, text, text},
      {text, 99, text, text},
      {text, 0, {}, {}},
      {text, -5, {}, {}},
      {lone, 1, QString(QChar(0xD800)), QStringLiteral("x")},
      {{}, 3, {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringUtil::LeftCodePoints(c.text, c.n), c.left) << c.n;
    EXPECT_EQ(StringUtil::RightCodePoints(c.text, c.n), c.right) << c.n;
  }
}

TEST(ArrayUtil, ToArrayPacksTheArgumentsInOrder) {
  const Variant packed = ArrayUtil::ToArray(int32_t{7}, int64_t{8}, 2.5, "text", true, Variant());
  ASSERT_EQ(packed.Kind(), VarKind::Array);
  const auto items = packed.ToArray();
  // This must stop the test on failure, because the loop below indexes six items unchecked.
  ASSERT_EQ(items->size(), 6u);
  const VarKind kinds[] = {VarKind::Int32, VarKind::Int64, VarKind::Double, VarKind::Text, VarKind::Boolean, VarKind::Nil};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ((*items)[i].Kind(), kinds[i]) << i;
  EXPECT_EQ((*items)[0].ToInt64(), 7);
  EXPECT_EQ((*items)[3].ToString(), "text");

  const Variant empty = ArrayUtil::ToArray();
  ASSERT_EQ(empty.Kind(), VarKind::Array);
  EXPECT_TRUE(empty.ToArray()->empty());
  EXPECT_NE(ArrayUtil::ToArray().ToArray(), empty.ToArray());  // a new array each time
}

TEST(ArrayUtil, IncludesIgnoresCase) {
  EXPECT_TRUE(ArrayUtil::Includes({"x", "ABC"}, "abc"));
  // The whole item has to match; a shared prefix is not enough.
  EXPECT_FALSE(ArrayUtil::Includes({"x", "ABCD"}, "abc"));
  EXPECT_FALSE(ArrayUtil::Includes({}, "abc"));
}

TEST(Math, ClampsAndBounds) {
  EXPECT_EQ(Math::INTMAX, 2147483647);
  EXPECT_EQ(Math::INTMIN, -2147483648LL);
  // The result is that of capping first and raising second: min(5, 0) = 0, then max(0, 10) = 10.
  EXPECT_EQ(Math::Between(5, 10, 0), 10);  // low above high: low wins
  EXPECT_EQ(Math::Between(-3, 0, 10), 0);
  EXPECT_EQ(Math::Between(15, 0, 10), 10);
  EXPECT_EQ(Math::BetweenInt(7, 0, 10), 7);
  EXPECT_EQ(Math::BetweenDbl(1.5, 0, 1), 1.0);
  EXPECT_EQ(Math::BetweenDbl(-0.5, 0, 1), 0.0);
  EXPECT_EQ(Math::BetweenDbl(0.25, 0, 1), 0.25);
}

}  // namespace
