/*
 * Pins down how a Variant reports its kind, converts to text, numbers, objects and colours, and
 * compares, and then how Dictionary matches such values as keys. Comparison and key lookup follow
 * the same rules: numbers match by value across their kinds, texts match without regard to case,
 * and a number never equals a text or a Boolean. Conversions that have no meaning throw
 * TypeMismatchException, while lossy ones give a defined result.
 */
#include "core/Dictionary.h"
#include "core/Exceptions.h"
#include "core/Variant.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDateTime>
#include <QObject>

#include <cmath>
#include <limits>

namespace {

// A bare Object for tests that need a value with an identity but no text or number form.
class Thing : public Object {
 public:
  QString FullTypeName() const override { return QStringLiteral("Thing"); }
};

// A string literal must land on Text, although C++ would readily convert its pointer to bool. Both
// int64_t and qint64 are tried because they can be distinct types of equal width, such as long and
// long long on 64-bit Linux.
TEST(Variant, KindsOfConstructedValues) {
  const struct {
    Variant value;
    VarKind kind;
  } cases[] = {
      {Variant(), VarKind::Nil},
      {Variant(int32_t(1)), VarKind::Int32},
      {Variant(int64_t(1)), VarKind::Int64},
      {Variant(qint64(1)), VarKind::Int64},
      {Variant(1.5), VarKind::Double},
      {Variant(1.5f), VarKind::Single},
      {Variant("a"), VarKind::Text},
      {Variant(QStringLiteral("a")), VarKind::Text},
      {Variant(std::make_shared<Thing>()), VarKind::Object},
      {Variant(Dictionary::Create()), VarKind::Object},
      {Variant(true), VarKind::Boolean},
      {Variant::FromColour(qRgb(1, 2, 3)), VarKind::Colour},
      {Variant(QDateTime::currentDateTime()), VarKind::Date},
      {Variant::FromArray({1, 2}), VarKind::Array},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.Kind(), c.kind) << int(c.kind);
  EXPECT_EQ(Variant("x").KindNumber(), 8);
  EXPECT_EQ(Variant::FromArray({}).KindNumber(), 4096);
}

// 9007199254740993 is 2^53 + 1, which a detour through double would change. Doubles print the
// shortest digits that read back as the same value. The byte text is built with an explicit length
// because it contains a zero byte, and it must come back byte for byte though it is not UTF-8. An
// opaque colour prints 00 in its top two digits.
TEST(Variant, TextForm) {
  const struct {
    Variant value;
    QByteArray text;
  } cases[] = {
      {Variant(), ""},
      {Variant(int32_t(-42)), "-42"},
      {Variant(int64_t(9007199254740993LL)), "9007199254740993"},
      {Variant(2.75), "2.75"},
      {Variant(0.1), "0.1"},
      {Variant(1.0 / 3), "0.3333333333333333"},
      {Variant(-2.0), "-2"},
      {Variant(1e21), "1e+21"},
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant(QByteArray("a\0\xff", 3)), QByteArray("a\0\xff", 3)},
      {Variant::FromColour(qRgba(0x11, 0x22, 0x33, 255)), "&h00112233"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.ToText(), c.text) << c.value.KindNumber();
  // Objects and arrays throw here, whereas Nil gives an empty text.
  EXPECT_THROW(Variant(std::make_shared<Thing>()).ToText(), TypeMismatchException);
  EXPECT_THROW(Variant::FromArray({}).ToText(), TypeMismatchException);
}

TEST(Variant, NumberConversions) {
  // Fractions are cut, values beyond the target's range stop at its limit, and NaN becomes 0.
  EXPECT_EQ(Variant(3.9).ToInt64(), 3);
  EXPECT_EQ(Variant(1e300).ToInt32(), INT32_MAX);
  EXPECT_EQ(Variant(int64_t(1) << 40).ToInt32(), INT32_MAX);
  EXPECT_EQ(Variant(std::nan("")).ToInt64(), 0);
  EXPECT_EQ(Variant("9007199254740993").ToInt64(), 9007199254740993LL);
  // Text is read as a leading number: the blank before it is skipped and the letters after it are
  // ignored.
  EXPECT_EQ(Variant(" 12.5kg").ToDouble(), 12.5);
  EXPECT_EQ(Variant(true).ToInt32(), 1);
  EXPECT_EQ(Variant().ToDouble(), 0);
  EXPECT_TRUE(Variant("TRUE").ToBoolean());
  // Texts and numbers follow different rules: a text is true only as the word "true" in some
  // casing, while 0.5 is true for being non-zero.
  EXPECT_FALSE(Variant("1").ToBoolean());
  EXPECT_TRUE(Variant(0.5).ToBoolean());
  EXPECT_THROW(Variant(std::make_shared<Thing>()).ToInt64(), TypeMismatchException);
  EXPECT_THROW(Variant(1).ToObject(), TypeMismatchException);
  EXPECT_THROW(Variant(1).ToColour(), TypeMismatchException);
}

TEST(Variant, ObjectsWindowsAndSharedArrays) {
  auto thing = std::make_shared<Thing>();
  const Variant v(thing);
  EXPECT_EQ(v.ToObject(), thing);
  EXPECT_EQ(v.ToObjectAs<Thing>(), thing);
  // An object of another class gives null, as Nil does for ToObject; only a value that holds no
  // object, such as a number, throws.
  EXPECT_EQ(v.ToDictionary(), nullptr);
  EXPECT_EQ(Variant().ToObject(), nullptr);

  auto d = Dictionary::Create();
  EXPECT_EQ(Variant(d).ToDictionary(), d);

  auto* window = new QObject;
  const Variant w = Variant::FromWindow(window);
  EXPECT_EQ(w.Kind(), VarKind::Object);
  EXPECT_EQ(w.ToWindow(), window);
  // The variant does not own the window, so the test deletes it. ToWindow must then give null
  // instead of a dangling pointer.
  delete window;
  EXPECT_EQ(w.ToWindow(), nullptr);

  const Variant a = Variant::FromArray({1, "two"});
  const Variant copy = a;
  // Copies share one array, so a push through the copy takes the original from 2 items to 3.
  copy.ToArray()->push_back(3.0);
  EXPECT_EQ(a.ToArray()->size(), 3u);
  EXPECT_EQ(a, copy);
}

TEST(Variant, ColourKeepsAlpha) {
  const QColor c(10, 20, 30, 40);
  EXPECT_EQ(Variant(c).ToQColor(), c);
  EXPECT_EQ(Variant(Qt::red).ToColour(), qRgb(255, 0, 0));
  EXPECT_EQ(Variant::FromColour(0x80112233u).ToColour(), 0x80112233u);
}

TEST(Variant, CompareOrdersNumbersThenTexts) {
  // Each row is strictly ascending.
  const std::vector<std::vector<Variant>> ascending = {
      {Variant(int32_t(-5)), Variant(2.5), Variant(int64_t(3)), Variant(1e10)},
      {Variant(9007199254740992.0), Variant(int64_t(9007199254740993LL))},
      {Variant(1e300), Variant(std::nan(""))},
      {Variant(int64_t(100)), Variant("1")},
      {Variant("apple"), Variant("Banana"), Variant("cherry")},
      {Variant("a"), Variant("ab")},
      {Variant("Z"), Variant("\xC3\xA9")},  // code-point order, not a locale's
      {Variant(), Variant(1), Variant("x"), Variant(false), Variant(true)},
  };
  // Neighbours are compared in both directions, so an order that is not antisymmetric fails too.
  // The rows fix the rank of kinds as Nil, numbers, texts, Booleans, and put NaN above 1e300. The
  // 2^53 row fails if the integer is rounded to a double before comparing.
  for (const auto& row : ascending) {
    for (size_t i = 0; i + 1 < row.size(); ++i) {
      EXPECT_LT(Variant::Compare(row[i], row[i + 1]), 0) << row[i].ToString().toStdString();
      EXPECT_GT(Variant::Compare(row[i + 1], row[i]), 0) << row[i].ToString().toStdString();
    }
  }
  EXPECT_EQ(Variant::Compare(Variant(2), Variant(2.0)), 0);
  EXPECT_EQ(Variant::Compare(Variant("ABC"), Variant("abc")), 0);
  EXPECT_EQ(Variant::Compare(Variant("\xC3\x89"), Variant("\xC3\xA9")), 0);  // É, é
}

TEST(Dictionary, KeepsInsertionOrderAndReplacesInPlace) {
  auto d = Dictionary::Create();
  d->SetValue("b", 1);
  d->SetValue("a", 2);
  d->SetValue(7, 3);
  // "B" finds the entry of "b" and replaces its value, so the count stays 3 and the position stays
  // 0.
  d->SetValue("B", 4);
  ASSERT_EQ(d->Count(), 3);
  EXPECT_EQ(d->Key(0), Variant("b"));
  EXPECT_EQ(d->ValueAt(0), Variant(4));
  EXPECT_EQ(d->Key(1), Variant("a"));
  EXPECT_EQ(d->Key(2), Variant(7));

  // Removal closes the gap: key 7 moves from position 2 to 1, so a stored position does not
  // survive a Remove.
  d->Remove("A");
  ASSERT_EQ(d->Count(), 2);
  EXPECT_EQ(d->Key(1), Variant(7));
  EXPECT_EQ(d->Value(7.0), Variant(3));
  EXPECT_EQ(d->Value("b"), Variant(4));
  EXPECT_THROW(d->Remove("a"), KeyNotFoundException);
  EXPECT_THROW(d->Value("a"), KeyNotFoundException);
  // Two entries are left, so 0 and 1 are the valid positions.
  EXPECT_THROW(d->Key(2), OutOfBoundsException);
  EXPECT_THROW(d->ValueAt(-1), OutOfBoundsException);
  d->SetValueAt(1, "seven");  // by position: the key stays
  EXPECT_EQ(d->Value(7), Variant("seven"));
  EXPECT_THROW(d->SetValueAt(2, 0), OutOfBoundsException);
  EXPECT_EQ(d->Lookup("zz", "dflt"), Variant("dflt"));
  d->Clear();
  EXPECT_EQ(d->Count(), 0);
  EXPECT_FALSE(d->HasKey("b"));
}

TEST(Dictionary, KeyMatching) {
  auto d = Dictionary::Create();
  auto thing = std::make_shared<Thing>();
  // The literal is split because a hex escape swallows each hex digit after it, so the E would
  // become part of \x9F.
  d->SetValue("Stra\xC3\x9F" "E", 1);           // Straße (ß has no simple fold)
  d->SetValue("\xC3\x84pfel", 2);               // Äpfel
  d->SetValue(QByteArray("\xff\xfe" "A", 3), 3);  // not UTF-8
  d->SetValue(2, "int");
  d->SetValue(2.5, "double");
  d->SetValue(thing, "object");
  d->SetValue(true, "bool");

  const struct {
    Variant key;
    bool present;
  } cases[] = {
      {"stra\xC3\x9F" "e", true},
      {"\xC3\xA4PFEL", true},
      {QByteArray("\xff\xfe" "A", 3), true},
      {QByteArray("\xff\xfe" "a", 3), false},  // invalid UTF-8 matches byte-equal only
      {2.0, true},
      {int64_t(2), true},
      {"2", false},  // a number never equals a text
      {2.5, true},
      {Variant(std::make_shared<Thing>()), false},
      {Variant(thing), true},
      {1, false},  // Boolean true is not the number 1
      {true, true},
  };
  // Objects match by identity: a second Thing is not found, though it is of the same class as the
  // stored one.
  for (const auto& c : cases) EXPECT_EQ(d->HasKey(c.key), c.present) << c.key.ToString().toStdString();
  EXPECT_EQ(d->Value(2.0), Variant("int"));
}

}  // namespace
