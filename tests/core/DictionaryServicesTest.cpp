/*
 * Pins the byte format of archived dictionaries and checks that reading undoes writing. A record
 * is a little-endian 32-bit length that counts its own 6-byte header, then a 16-bit code and the
 * payload. A dictionary is a record of code 900 whose payload holds key and value records in turn.
 * The helpers build such records by hand, so the expected bytes do not depend on the writer. Tests
 * that expect messages capture the system log and compare its lines exactly.
 */
#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"

#include "ArchiveTestClasses.h"
#include "support/SyslogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QtEndian>

#include <cmath>
#include <limits>

using namespace DictionaryServices;
using TestSupport::Hex;

namespace {

// A record built by hand: the length field as given, then the code and the payload.
QByteArray Record(uint32_t length, uint16_t code, const QByteArray& payload) {
  // The length fills bytes 0 to 3 and the code bytes 4 and 5. The length is not checked against
  // the payload, which lets the damage tests write a wrong one.
  QByteArray out(6, '\0');
  qToLittleEndian(length, out.data());
  qToLittleEndian(code, out.data() + 4);
  return out + payload;
}
// Derives the matching length, header included: the two bytes of "ab" give 8.
QByteArray Record(uint16_t code, const QByteArray& payload) {
  return Record(uint32_t(payload.size() + 6), code, payload);
}
QByteArray TextRecord(const QByteArray& text) { return Record(8, text); }
QByteArray IntRecord(int64_t v) {
  QByteArray payload(8, '\0');
  qToLittleEndian(v, payload.data());
  return Record(2, payload);
}

QString LogLine(const char* sender, const QString& message) {
  return QStringLiteral("[err] sender=") + QLatin1String(sender) + QStringLiteral(",msg=") + message;
}

TEST(ArchiveFormat, PinnedBytes) {
  auto a = Dictionary::Create();
  a->SetValue("a", 1);
  // In the second case the length 1B is 27: 6 for the outer header, 7 for the key "a" and 14 for
  // the integer. A colour is stored as blue, green, red and 255 minus alpha, so an opaque one ends
  // in 00 and alpha 128 in 7F. The 32-bit -1 is sign-extended to eight bytes.
  const struct {
    QByteArray actual;
    const char* expected;
  } cases[] = {
      {Dictionary_Description(Dictionary::Create()), "06 00 00 00 84 03"},
      {Dictionary_Description(a),
       "1B 00 00 00 84 03 07 00 00 00 08 00 61 0E 00 00 00 02 00 01 00 00 00 00 00 00 00"},
      {ArchiveAParm(2.75), "0E 00 00 00 05 00 00 00 00 00 00 00 06 40"},
      {ArchiveAParm(true), "07 00 00 00 0B 00 01"},
      {ArchiveAParm(false), "07 00 00 00 0B 00 00"},
      {ArchiveAParm(Variant::FromColour(qRgb(0x11, 0x22, 0x33))), "0A 00 00 00 10 00 33 22 11 00"},
      {ArchiveAParm(Variant::FromColour(qRgba(0x11, 0x22, 0x33, 128))), "0A 00 00 00 10 00 33 22 11 7F"},
      {ArchiveAParm(int32_t(-1)), "0E 00 00 00 02 00 FF FF FF FF FF FF FF FF"},
      {ArchiveAParm("ab"), "08 00 00 00 08 00 61 62"},
      {ArchiveAParm(""), "06 00 00 00 08 00"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual.toHex(' '), Hex(c.expected).toHex(' '));
  // A null dictionary gives no bytes at all, while an empty one still gives its 6-byte header.
  EXPECT_EQ(Dictionary_Description(nullptr), QByteArray());
  EXPECT_EQ(Description(a), Dictionary_Description(a));
}

TEST(ArchiveFormat, AllValueKindsRoundTrip) {
  const QByteArray oddText("z\0\xff\xc3(", 5);  // zero byte, invalid UTF-8
  auto d = Dictionary::Create();
  d->SetValue("int32", int32_t(-7));
  d->SetValue("min", std::numeric_limits<int64_t>::min());
  d->SetValue("double", -0.5);
  d->SetValue("inf", std::numeric_limits<double>::infinity());
  d->SetValue("text", oddText);
  d->SetValue(oddText, "odd key");
  d->SetValue(42, "integer key");
  d->SetValue(0.25, "double key");
  d->SetValue("yes", true);
  d->SetValue("no", false);
  d->SetValue("colour", Variant::FromColour(qRgba(1, 2, 3, 4)));

  auto back = Dictionary_InitDictWithArchive(Dictionary_Description(d));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->Count(), d->Count());
  for (int64_t i = 0; i < d->Count(); ++i) {
    EXPECT_EQ(back->Key(i).ToText(), d->Key(i).ToText()) << i;
    const Variant expected = d->ValueAt(i);
    const Variant actual = back->ValueAt(i);
    if (expected.Kind() == VarKind::Int32) {
      EXPECT_EQ(actual.Kind(), VarKind::Int64);  // integers come back as 64-bit
      EXPECT_EQ(actual.ToInt64(), expected.ToInt64());
    } else {
      EXPECT_EQ(actual, expected) << d->Key(i).ToString().toStdString();
    }
  }
  // Index 6 is the key 42, the seventh entry set, so this also relies on the order being kept.
  EXPECT_EQ(back->Key(6).Kind(), VarKind::Int64);
  EXPECT_EQ(back->Value(oddText), Variant("odd key"));
}

TEST(ArchiveFormat, NestedDictionariesKeepStructureAndOrder) {
  // The keys of all three dictionaries are out of alphabetical order, so sorting them on the way
  // would fail the index checks.
  auto inner = Dictionary::Create();
  inner->SetValue("z", 1);
  inner->SetValue("y", 2);
  auto middle = Dictionary::Create();
  middle->SetValue("b", "before");
  middle->SetValue("inner", inner);
  middle->SetValue("a", "after");
  auto outer = Dictionary::Create();
  outer->SetValue("middle", middle);
  outer->SetValue("last", 3.5);

  auto back = Dictionary_InitDictWithArchive(Dictionary_Description(outer));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(back->Key(1), Variant("last"));
  auto m = back->Value("middle").ToDictionary();
  ASSERT_TRUE(m);
  ASSERT_EQ(m->Count(), 3);
  EXPECT_EQ(m->Key(0), Variant("b"));
  EXPECT_EQ(m->Key(2), Variant("a"));
  auto i = m->Value("inner").ToDictionary();
  ASSERT_TRUE(i);
  ASSERT_EQ(i->Count(), 2);
  EXPECT_EQ(i->Key(0), Variant("z"));
  EXPECT_EQ(i->Value("y").ToInt64(), 2);
  // Writing the read dictionary gives the same bytes.
  EXPECT_EQ(Dictionary_Description(back), Dictionary_Description(outer));
}

TEST(ArchiveFormat, EqualKeysAreOneEntry) {
  auto d = Dictionary::Create();
  d->SetValue("A", 1);
  d->SetValue("a", 2);
  // Keys that differ only in case are equal. The second SetValue replaces the value but keeps the
  // first spelling, so "A" is written with 2.
  EXPECT_EQ(Dictionary_Description(d),
            Record(900, TextRecord("A") + IntRecord(2)));

  const QByteArray content = TextRecord("key") + IntRecord(1) + TextRecord("KEY") + IntRecord(2);
  // InitAParmWithArchive takes the bare run of key and value records, without the header of code
  // 900 that Dictionary_InitDictWithArchive expects.
  auto read = InitAParmWithArchive(content).ToDictionary();
  ASSERT_TRUE(read);
  ASSERT_EQ(read->Count(), 1);
  EXPECT_EQ(read->Value("Key").ToInt64(), 2);  // the later entry wins
  EXPECT_EQ(InitAParmWithArchive({}).ToDictionary()->Count(), 0);
}

TEST(ArchiveFormat, UnarchivableEntriesAreDroppedOnWriting) {
  TestSupport::SyslogCapture log;
  auto d = Dictionary::Create();
  d->SetValue("nil", Variant());
  d->SetValue("date", QDateTime::currentDateTime());
  d->SetValue("object", std::make_shared<NotArchivable>());
  d->SetValue("null object", std::shared_ptr<Object>());
  d->SetValue(true, "Boolean key");
  d->SetValue(Variant::FromColour(0), "colour key");
  d->SetValue(Variant(), "nil key");
  d->SetValue(std::make_shared<TestViewerTask>(), "object key");
  d->SetValue("kept", 1);

  const QByteArray expected = Record(900, TextRecord("kept") + IntRecord(1));
  EXPECT_EQ(Dictionary_Description(d), expected);
  // Eight entries are dropped but only six lines appear, in entry order: the nil and date values,
  // then the Boolean, colour, nil and object keys. The two object values, one of them null, are
  // dropped silently.
  const QStringList once = {
      LogLine("DictionaryService:ArchiveAParam", "Unsupported data type:0"),
      LogLine("DictionaryService:ArchiveAParam", "Unsupported data type:7"),
      LogLine("DictionaryService:ArchiveAParam", "Unsupported data type:11"),
      LogLine("DictionaryService:ArchiveAParam", "Unsupported data type:16"),
      LogLine("DictionaryService:ArchiveAParam", "Unsupported data type:0"),
      LogLine("DictionaryService:ArchiveAParam", "Unsupported data type:9"),
  };
  EXPECT_EQ(log.Lines(), once);
  EXPECT_EQ(Dictionary_Description(d), expected);
  EXPECT_EQ(log.Lines(), once + once);  // logged on every write

  log.Clear();
  EXPECT_EQ(ArchiveAParm(Variant()), QByteArray());
  EXPECT_EQ(ArchiveAParm(Variant::FromArray({})), QByteArray());
  EXPECT_EQ(ArchiveAParm(Variant(d)), QByteArray());  // a dictionary alone is no value record
  EXPECT_EQ(ArchiveAParm(Variant(std::make_shared<NotArchivable>())), QByteArray());
  // Four calls give two lines: nil and the array are logged, while the dictionary and the object
  // return empty bytes silently.
  EXPECT_EQ(log.Lines(), QStringList({LogLine("DictionaryService:ArchiveAParam", "Unsupported data type:0"),
                                      LogLine("DictionaryService:ArchiveAParam", "Unsupported data type:4096")}));
}

TEST(ArchiveFormat, UnknownObjectCodesLeaveKeyWithoutValue) {
  TestSupport::SyslogCapture log;
  // Both odd values are stepped over by their length and leave their key with nil, but only code
  // 2004 is logged. The integer behind them shows that the reader stayed in step.
  const QByteArray content = TextRecord("unknown") + Record(2004, "payload") + TextRecord("reserved") +
                             Record(1005, "payload") + TextRecord("after") + IntRecord(5);
  auto d = InitAParmWithArchive(content).ToDictionary();
  ASSERT_TRUE(d);
  ASSERT_EQ(d->Count(), 3);
  EXPECT_TRUE(d->HasKey("unknown"));
  EXPECT_TRUE(d->Value("unknown").IsNil());
  EXPECT_TRUE(d->Value("reserved").IsNil());
  EXPECT_EQ(d->Value("after").ToInt64(), 5);
  EXPECT_EQ(log.Lines(),
            QStringList({LogLine("DictServices", "fail to create object: can't find Class for ID=2004")}));
}

TEST(ArchiveFormat, KeysOfOtherCodesAreSteppedOver) {
  TestSupport::SyslogCapture log;
  // A skipped key must take its value with it. If only the record of code 11 were skipped,
  // "dropped" would be read as a key and the later pairs would shift.
  const QByteArray content = Record(11, Hex("01")) + TextRecord("dropped") +
                             Record(900, TextRecord("x") + IntRecord(1)) + IntRecord(9) +
                             TextRecord("next") + IntRecord(7);
  auto d = InitAParmWithArchive(content).ToDictionary();
  ASSERT_EQ(d->Count(), 1);
  EXPECT_EQ(d->Value("next").ToInt64(), 7);
  EXPECT_EQ(log.Lines(), QStringList({LogLine("DictServices", "entry skipped: unsupported key type:11"),
                                      LogLine("DictServices", "entry skipped: unsupported key type:900")}));
}

TEST(ArchiveFormat, WholeRecordReading) {
  const QByteArray a = Record(900, TextRecord("a") + IntRecord(1));
  // The length field, 27 here, ends the record, so the bytes behind it are ignored.
  auto withTail = Dictionary_InitDictWithArchive(a + "trailing bytes");
  ASSERT_TRUE(withTail);
  EXPECT_EQ(withTail->Count(), 1);
  // An intact record of another code is answered with null, not with an exception as damaged data
  // is.
  EXPECT_EQ(Dictionary_InitDictWithArchive(TextRecord("not a dictionary")), nullptr);
  auto empty = Dictionary_InitDictWithArchive({});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Count(), 0);
  EXPECT_EQ(CreateWithDescription(a)->Value("a").ToInt64(), 1);
}

TEST(ArchiveFormat, DamagedDataThrows) {
  const QByteArray a = Record(900, TextRecord("a") + IntRecord(1));
  // Each archive breaks one of two rules: a record has a whole header and a length of at least 6
  // that fits the data around it, and a key is followed by its value.
  const struct {
    const char* what;
    QByteArray archive;
  } cases[] = {
      {"last byte missing", a.chopped(1)},
      {"header cut", a.left(4)},
      {"length claims more", Record(100, 900, TextRecord("a") + IntRecord(1))},
      {"inner text longer than its dictionary", Record(900, TextRecord("a") + Record(50, 8, "x"))},
      {"length below 6", Record(3, 900, {})},
      {"key length below 6", Record(900, Record(5, 2, Hex("01 00 00 00 00 00 00 00")) + IntRecord(1))},
      {"value missing", Record(900, TextRecord("a"))},
      {"dictionary content cut", Record(900, TextRecord("a") + Record(900, TextRecord("b")))},
  };
  for (const auto& c : cases)
    EXPECT_THROW(Dictionary_InitDictWithArchive(c.archive), OutOfBoundsException) << c.what;
}

// Content of `levels` dictionaries nested one inside the other under the key "k".
QByteArray NestedRecord(int levels) {
  QByteArray record = Record(900, {});
  // Each pass adds 13 bytes, a 6-byte header and the 7-byte key, so 3 levels take 6 + 2 * 13 = 32
  // bytes. It also copies the whole record, which is affordable for 257 levels but not for a
  // million.
  for (int i = 1; i < levels; ++i) record = Record(900, TextRecord("k") + record);
  return record;
}

TEST(ArchiveFormat, NestingIsLimited) {
  EXPECT_NO_THROW(Dictionary_InitDictWithArchive(NestedRecord(256)));
  EXPECT_THROW(Dictionary_InitDictWithArchive(NestedRecord(257)), OutOfBoundsException);

  // A crafted file of a million levels fails instead of exhausting the stack.
  const int levels = 1000000;
  const QByteArray key = TextRecord("k");
  QByteArray deep;
  deep.reserve(qsizetype(levels) * (6 + key.size()));
  // Works from the outside in and only appends, which avoids the repeated copying of NestedRecord.
  for (int i = 0; i < levels; ++i) {
    // The length covers the levels still to come: 6 + 999999 * 13 = 12999993 for the outermost and
    // 6 for the innermost. With correct lengths, the depth alone is what makes the reader throw.
    const uint32_t length = uint32_t(6 + (levels - 1 - i) * (6 + key.size()));
    deep += Record(length, 900, i + 1 < levels ? key : QByteArray());
  }
  EXPECT_THROW(Dictionary_InitDictWithArchive(deep), OutOfBoundsException);

  // A dictionary that contains itself cannot be written.
  auto self = Dictionary::Create();
  self->SetValue("self", self);
  // Without a depth limit in the writer this call would recurse until the stack ran out.
  EXPECT_THROW(Dictionary_Description(self), OutOfBoundsException);
  self->Clear();  // break the cycle
}

TEST(ArchiveFormat, GetValue) {
  auto d = Dictionary::Create();
  d->SetValue("a", 1);
  EXPECT_EQ(GetValue(d, "A", 0).ToInt64(), 1);
  EXPECT_EQ(GetValue(d, "b", "dflt"), Variant("dflt"));
  // A null dictionary throws here even though a default is given, unlike Dictionary_Description,
  // which accepts null.
  EXPECT_THROW(GetValue(nullptr, "a", 0), NilObjectException);
}

}  // namespace
