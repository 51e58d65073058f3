/*
 * Checks the tab model of a viewer window: a table holds one stack per tab, and a stack holds the
 * history of entries shown in that tab, each with its own current index. A provider makes the
 * entries; here it is a fake whose entries carry settable names and count their releases. Small
 * builders turn a string such as "ABC" into a table or a stack, and Order and History turn the
 * result back into letters to compare. The archive tests assemble records byte by byte, so they
 * pin the stored layout as well as the round trip and what remains after a failed restore.
 */
#include "viewer/ItemStatusStack.h"
#include "viewer/ItemStatusTable.h"

#include "FakeItemStatus.h"

#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <functional>

using TestSupport::Hex;

namespace {

// Gives null for an entry that is not a fake; the helpers below dereference the result, so they
// work only on stacks whose provider is the fake one.
std::shared_ptr<FakeItemStatus> Fake(const std::shared_ptr<ItemStatus>& entry) {
  return std::dynamic_pointer_cast<FakeItemStatus>(entry);
}

// Names the current entry of the stack.
void NameCurrent(const std::shared_ptr<ItemStatusStack>& stack, const QString& name) {
  Fake(stack->CrStatus())->DisplayName = name;
}

// A table whose tabs' current entries are named by the letters of names, with tab current.
std::shared_ptr<ItemStatusTable> TableOf(const QString& names, int64_t current = 0) {
  auto table = std::make_shared<ItemStatusTable>(std::make_shared<FakeItemStatusProvider>());
  // A new table already has one tab, so only the second and later letters need an insert. Passing
  // false and -1 appends each tab without selecting it.
  for (int i = 1; i < names.size(); ++i)
    table->InsertNewStack(false, -1);
  for (int i = 0; i < names.size(); ++i)
    NameCurrent(table->GetAt(i), names.mid(i, 1));
  // Selecting comes last because ChangeStack limits the index to the tabs that exist; called
  // earlier, a current of 2 would end up on the only tab.
  table->ChangeStack(current);
  return table;
}

// An unnamed entry prints as "_", which shows where an operation put a fresh tab: "A_BC" means it
// went in at index 1.
QString Order(const ItemStatusTable& table) {
  QString out;
  for (const auto& stack : table.GetStackArr())
    out += stack->Name(-1).isEmpty() ? QStringLiteral("_") : stack->Name(-1);
  return out;
}

// A stack holding entries named by the letters of names, the last one current.
std::shared_ptr<ItemStatusStack> StackOf(const QString& names) {
  auto stack = std::make_shared<ItemStatusStack>(std::make_shared<FakeItemStatusProvider>());
  // The constructor has already made the first entry, so it is named here and NewStatus is called
  // only for the remaining letters.
  NameCurrent(stack, names.left(1));
  for (int i = 1; i < names.size(); ++i) {
    stack->NewStatus();
    NameCurrent(stack, names.mid(i, 1));
  }
  return stack;
}

// Goes from oldest to newest entry and includes those after the current one.
QString History(const ItemStatusStack& stack) { return stack.Names().join(QString()); }

// A record is a 4-byte little-endian length, a 2-byte code and the payload. The length counts its
// own 6 header bytes: "Index" has 5 letters, so its length field is 11, or 0B 00 00 00.
QByteArray Record(uint16_t code, const QByteArray& payload) {
  QByteArray out(6, '\0');
  qToLittleEndian(uint32_t(payload.size() + 6), out.data());
  qToLittleEndian(code, out.data() + 4);
  return out + payload;
}
// The payload is always 8 bytes, so an integer record has length 14, the 0E seen in the pinned
// bytes below.
QByteArray IntRecord(int64_t v) {
  QByteArray payload(8, '\0');
  qToLittleEndian(v, payload.data());
  return Record(2, payload);
}
QByteArray TextRecord(const QByteArray& text) { return Record(8, text); }
// The body is a plain run of records in which each key is followed by its value.
QByteArray DictRecord(const QByteArray& body) { return Record(900, body); }

// Leaves out the class entry that Archive writes first; the restore tests show that a table loads
// without it.
QByteArray TableArchive(const QByteArray& entries) { return DictRecord(entries); }
QByteArray IndexEntry(int64_t index) { return TextRecord("Index") + IntRecord(index); }
// Tabs are keyed by an integer record, their position from 0, while Index has a text key.
QByteArray TabEntry(int64_t key, const QByteArray& value) { return IntRecord(key) + TextRecord(value); }

TEST(ItemStatusTable, NewTableHasOneTabWithOneEntry) {
  ItemStatusTable table(std::make_shared<FakeItemStatusProvider>());
  EXPECT_EQ(table.StackCount(), 1);
  EXPECT_EQ(table.CrIndex(), 0);
  ASSERT_TRUE(table.CrStack());
  EXPECT_EQ(table.CrStack()->GetStatusArr().size(), 1u);
  // Back leads to older entries and Prev to newer ones, so a history of one entry allows neither.
  EXPECT_FALSE(table.CrStack()->IsEnableBack());
  EXPECT_FALSE(table.CrStack()->IsEnablePrev());
  EXPECT_EQ(table.CrStatus(), table.CrStack()->CrStatus());
}

TEST(ItemStatusTable, Operations) {
  // The current index follows the tab, not the position. With ABC and C current at 2, removing tab
  // 0 gives BC and index 1, still C. When the current tab itself goes, the index stays within the
  // remaining tabs: removing C selects B at 1, and removing A from ABC leaves 0, now B.
  const struct {
    const char* name;
    const char* tabs;
    int64_t current;
    std::function<int64_t(ItemStatusTable&)> op;  // returns the operation's result, or -100
    const char* order;
    int64_t index;
    int64_t result;
  } cases[] = {
      {"insert selected at -1", "ABC", 0, [](ItemStatusTable& t) { return t.InsertNewStack(true, -1); }, "ABC_", 3, 3},
      {"insert at 1 keeps current", "ABC", 2, [](ItemStatusTable& t) { return t.InsertNewStack(false, 1); }, "A_BC", 3, 1},
      {"insert after the end appends", "ABC", 1, [](ItemStatusTable& t) { return t.InsertNewStack(false, 5); }, "ABC_", 1, 3},
      {"insert at current shifts it", "ABC", 0, [](ItemStatusTable& t) { return t.InsertNewStack(false, 0); }, "_ABC", 1, 0},
      {"remove current last", "ABC", 2, [](ItemStatusTable& t) { t.RemoveStack(2); return -100; }, "AB", 1, -100},
      {"remove current first", "ABC", 0, [](ItemStatusTable& t) { t.RemoveStack(0); return -100; }, "BC", 0, -100},
      {"remove before current", "ABC", 2, [](ItemStatusTable& t) { t.RemoveStack(0); return -100; }, "BC", 1, -100},
      {"remove after current", "ABC", 0, [](ItemStatusTable& t) { t.RemoveStack(1); return -100; }, "AC", 0, -100},
      {"remove the only tab", "A", 0, [](ItemStatusTable& t) { t.RemoveStack(0); return -100; }, "A", 0, -100},
      {"remove outside", "ABC", 1, [](ItemStatusTable& t) { t.RemoveStack(7); t.RemoveStack(-1); return -100; }, "ABC", 1, -100},
      {"order moves current", "ABC", 0, [](ItemStatusTable& t) { t.Order(0, 2); return -100; }, "BCA", 2, -100},
      {"order past current", "ABC", 2, [](ItemStatusTable& t) { t.Order(0, 2); return -100; }, "BCA", 1, -100},
      {"order before current", "ABC", 1, [](ItemStatusTable& t) { t.Order(2, 0); return -100; }, "CAB", 2, -100},
      {"order outside", "ABC", 1, [](ItemStatusTable& t) { t.Order(0, 3); t.Order(-1, 0); return -100; }, "ABC", 1, -100},
      {"change below", "ABC", 1, [](ItemStatusTable& t) { t.ChangeStack(-4); return -100; }, "ABC", 0, -100},
      {"change above", "ABC", 0, [](ItemStatusTable& t) { t.ChangeStack(99); return -100; }, "ABC", 2, -100},
      {"replace outside", "ABC", 0,
       [](ItemStatusTable& t) {
         t.ReplaceStack(3, StackOf("X"));
         t.ReplaceStack(-1, StackOf("X"));
         return -100;
       },
       "ABC", 0, -100},
      {"replace inside", "ABC", 0, [](ItemStatusTable& t) { t.ReplaceStack(1, StackOf("X")); return -100; }, "AXC", 0, -100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a table of its own, so no result depends on the order of the rows.
    auto table = TableOf(QString::fromLatin1(c.tabs), c.current);
    EXPECT_EQ(c.op(*table), c.result);
    EXPECT_EQ(Order(*table), QString::fromLatin1(c.order));
    EXPECT_EQ(table->CrIndex(), c.index);
  }
}

TEST(ItemStatusTable, GetAtOutsideIsNull) {
  auto table = TableOf("ABC");
  EXPECT_FALSE(table->GetAt(-1));
  // StackCount is the first index past the end, so this tests the upper limit exactly.
  EXPECT_FALSE(table->GetAt(table->StackCount()));
  EXPECT_TRUE(table->GetAt(2));
}

TEST(ItemStatusTable, InsertStackPlacesThatStackAndReleasesTheSpare) {
  auto table = TableOf("ABC");
  auto stack = StackOf("X");
  // The counter is static and also counts releases from other tests, so only the difference from
  // this point means anything.
  const int releasedBefore = FakeItemStatus::Released;
  EXPECT_EQ(table->InsertStack(stack, true, 1), 1);
  EXPECT_EQ(table->GetAt(1), stack);
  EXPECT_EQ(table->CrStack(), stack);
  EXPECT_EQ(Order(*table), "AXBC");
  // The spare stack made on the way held one entry; it is gone with it.
  EXPECT_EQ(FakeItemStatus::Released, releasedBefore + 1);
  // A null stack is refused before a tab is added or replaced, so the order below is still AXBC.
  EXPECT_THROW(table->InsertStack(nullptr, true, 0), NilObjectException);
  EXPECT_THROW(table->ReplaceStack(0, nullptr), NilObjectException);
  EXPECT_EQ(Order(*table), "AXBC");
}

TEST(ItemStatusTable, OrderByArray) {
  auto table = TableOf("ABC", 1);
  auto a = table->GetAt(0), b = table->GetAt(1), c = table->GetAt(2);
  table->Order({c, a, b});
  // The current tab is followed by identity: b moves from position 1 to 2, and the index goes with
  // it.
  EXPECT_EQ(Order(*table), "CAB");
  EXPECT_EQ(table->CrStack(), b);
  EXPECT_EQ(table->CrIndex(), 2);

  // Only a rearrangement of the table's own stacks is accepted. {a, a, b} has the right length but
  // repeats one stack and lacks c, so comparing sizes would not be enough; a stranger, a shorter,
  // a longer and an empty list are refused as well.
  const std::vector<std::vector<std::shared_ptr<ItemStatusStack>>> refused = {
      {a, b, StackOf("X")}, {a, b}, {a, a, b}, {a, b, c, StackOf("X")}, {}};
  for (const auto& arr : refused) {
    table->Order(arr);
    EXPECT_EQ(Order(*table), "CAB");
    EXPECT_EQ(table->CrIndex(), 2);
  }
}

TEST(ItemStatusStack, BackForwardAndPush) {
  auto stack = StackOf("ABC");
  EXPECT_EQ(stack->CrIndex(), 2);
  // Prev moves towards newer entries, despite its name, and stops at the last one.
  stack->Prev();  // already the newest entry
  EXPECT_EQ(stack->CrIndex(), 2);
  stack->Back();
  stack->Back();
  EXPECT_EQ(stack->CrIndex(), 0);
  stack->Back();
  EXPECT_EQ(stack->CrIndex(), 0);

  const auto a = stack->CrStatus();
  // A push from the middle cuts off everything newer: with A current in ABC, B and C go and the
  // new entry follows A, leaving AN.
  stack->NewStatus();
  NameCurrent(stack, "N");
  EXPECT_EQ(History(*stack), "AN");
  EXPECT_EQ(stack->CrIndex(), 1);
  // The new entry is told which entry was current before it, so that it can take over that one's
  // appearance.
  EXPECT_EQ(Fake(stack->CrStatus())->AppearanceFrom, a);
  EXPECT_FALSE(stack->IsEnablePrev());
  EXPECT_TRUE(stack->IsEnableBack());

  // Jump limits its target to the history: -5 goes to the first entry and 50 to the last.
  stack->Jump(-5);
  EXPECT_EQ(stack->CrIndex(), 0);
  stack->Jump(50);
  EXPECT_EQ(stack->CrIndex(), 1);
}

TEST(ItemStatusStack, ClearHistoryKeepsTheCurrentEntry) {
  auto stack = StackOf("ABC");
  stack->Jump(1);
  // Holding the entry itself lets the last check prove that the same object survives, not just one
  // with an equal name.
  const auto b = stack->CrStatus();
  stack->ClearHistory();
  EXPECT_EQ(History(*stack), "B");
  EXPECT_EQ(stack->CrIndex(), 0);
  EXPECT_EQ(stack->CrStatus(), b);
}

TEST(ItemStatusStack, ProviderWithoutEntryThrows) {
  auto provider = std::make_shared<FakeItemStatusProvider>();
  auto stack = std::make_shared<ItemStatusStack>(provider);
  // The stack shares this provider, so the switch affects its next NewStatus too.
  provider->MakeNil = true;
  // The failed push leaves the history at its one entry, so the entry must be obtained before the
  // list changes.
  EXPECT_THROW(stack->NewStatus(), NilObjectException);
  EXPECT_EQ(stack->GetStatusArr().size(), 1u);
  // The constructor needs a first entry, so a provider that returns none makes it throw as well.
  EXPECT_THROW(ItemStatusStack{provider}, NilObjectException);
  EXPECT_THROW(ItemStatusStack{nullptr}, NilObjectException);
  EXPECT_THROW(ItemStatusTable{nullptr}, NilObjectException);
}

TEST(ItemStatusStack, Names) {
  auto stack = StackOf("AB");
  auto first = Fake(stack->GetStatusArr()[0]);
  auto second = Fake(stack->GetStatusArr()[1]);
  first->DisplayName = "Pictures";
  first->InfoText = "12";
  second->DisplayName = "Photos";
  // The info text is joined with " - " only when there is one; "Photos" has none and stands alone.
  EXPECT_EQ(stack->Name(0), "Pictures - 12");
  // -1 stands for the current entry, here the second. Other indexes outside the history, such as 5
  // and -2, give an empty string.
  EXPECT_EQ(stack->Name(-1), "Photos");
  EXPECT_EQ(stack->Name(1), "Photos");
  EXPECT_EQ(stack->Name(5), "");
  EXPECT_EQ(stack->Name(-2), "");
  EXPECT_EQ(stack->Names(), (QStringList{"Pictures - 12", "Photos"}));

  auto table = TableOf("XYZ", 1);
  // Unlike the stack, the table ignores the index: 3 lies past the end and 0 is X, yet both calls
  // give Y, the current tab.
  EXPECT_EQ(table->Name(3), "Y");
  EXPECT_EQ(table->Name(0), "Y");
  EXPECT_EQ(table->Names(), (QStringList{"X", "Y", "Z"}));
}

TEST(ItemStatusDebugString, ExactText) {
  // The separator is a carriage return, character 13, not a line feed; it stands before the comma
  // between entries and before Index.
  const QString cr(QChar(13));
  auto two = StackOf("AB");
  EXPECT_EQ(two->DebugString(), "[ItemStatusStack " + cr + "StatusArr:<A>" + cr + ",<B>" + cr + "Index:1]");
  auto one = StackOf("A");
  EXPECT_EQ(one->DebugString(), "[ItemStatusStack " + cr + "StatusArr:<A>" + cr + "Index:0]");

  auto table = TableOf("AB", 1);
  const QString s0 = table->GetAt(0)->DebugString(), s1 = table->GetAt(1)->DebugString();
  EXPECT_EQ(table->DebugString(), "[ItemStatusTable " + cr + "StackArr:" + s0 + cr + "," + s1 + cr + "Index:1]");

  // A table emptied by its archive lists no stacks.
  ItemStatusTable empty(std::make_shared<FakeItemStatusProvider>());
  // The only tab has an empty value and is dropped, so no stack remains and the index is 0.
  empty.InitWithArchive(TableArchive(IndexEntry(-3) + TabEntry(0, "")));
  EXPECT_EQ(empty.DebugString(), "[ItemStatusTable " + cr + "StackArr:" + cr + "Index:0]");
}

TEST(ItemStatusTableArchive, PinnedBytesAndRoundTrip) {
  auto table = TableOf("AB", 0);
  // Back history of tab 1 is not archived: only its current entry.
  table->GetAt(1)->NewStatus();
  NameCurrent(table->GetAt(1), "Bee");

  // The order is fixed: class entry, Index, then the tabs by position. The lengths follow from the
  // 6 header bytes: the flag after the class name has 1 byte of payload and so length 7. The Index
  // pair is written out in hex, so a mistake in the record helpers cannot hide in both sides of
  // the comparison.
  const QByteArray expected = DictRecord(
      TextRecord("class:ItemStatusTable") + Hex("07 00 00 00 0B 00 01") +
      Hex("0B 00 00 00 08 00") + "Index" + Hex("0E 00 00 00 02 00 00 00 00 00 00 00 00 00") +
      IntRecord(0) + TextRecord("A") + IntRecord(1) + TextRecord("Bee"));
  EXPECT_EQ(TextRecord("class:ItemStatusTable").size(), 27);
  EXPECT_EQ(table->Archive().toHex(' '), expected.toHex(' '));

  // Starting from three other tabs with the last one current shows that the restore replaces both
  // tabs and index instead of adding to them.
  auto restored = TableOf("XYZ", 2);
  restored->InitWithArchive(table->Archive());
  EXPECT_EQ(Order(*restored), "ABee");
  EXPECT_EQ(restored->CrIndex(), 0);
  for (const auto& stack : restored->GetStackArr())
    EXPECT_EQ(stack->GetStatusArr().size(), 1u);
}

TEST(ItemStatusTableArchive, RestoreCases) {
  // Tabs are read from key 0 upwards until a key is missing: with 0 and 2 stored, only A returns
  // and Index 1 is lowered to 0. A tab with an empty value is skipped without ending the read, so
  // B then becomes tab 0. Without key 0, or with an empty archive, the old table stays as it was.
  const struct {
    const char* name;
    QByteArray archive;
    const char* order;  // "" for no tab
    int64_t index;
  } cases[] = {
      {"empty string", QByteArray(), "XYZ", 1},
      {"no tab 0", TableArchive(IndexEntry(0) + TabEntry(1, "A")), "XYZ", 1},
      {"gap after 0", TableArchive(IndexEntry(1) + TabEntry(0, "A") + TabEntry(2, "C")), "A", 0},
      {"empty tab 0", TableArchive(IndexEntry(1) + TabEntry(0, "") + TabEntry(1, "B")), "B", 0},
      {"index above", TableArchive(IndexEntry(9) + TabEntry(0, "A") + TabEntry(1, "B")), "AB", 1},
      {"index below", TableArchive(IndexEntry(-3) + TabEntry(0, "A") + TabEntry(1, "B")), "AB", 0},
      {"all empty", TableArchive(IndexEntry(1) + TabEntry(0, "") + TabEntry(1, "")), "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = TableOf("XYZ", 1);
    table->InitWithArchive(c.archive);
    EXPECT_EQ(Order(*table), QString::fromLatin1(c.order));
    EXPECT_EQ(table->CrIndex(), c.index);
    // A table without tabs is a valid state: its accessors answer null or empty instead of
    // throwing, and callers have to check for that.
    if (table->StackCount() == 0) {
      EXPECT_FALSE(table->CrStack());
      EXPECT_FALSE(table->CrStatus());
      EXPECT_EQ(table->Name(-1), "");
      EXPECT_TRUE(table->Names().isEmpty());
    }
  }
}

TEST(ItemStatusTableArchive, RestoreFailures) {
  {
    SCOPED_TRACE("not a dictionary");
    auto table = TableOf("XYZ", 1);
    // A lone text record is refused before the old tabs are touched.
    EXPECT_THROW(table->InitWithArchive(TextRecord("A")), NilObjectException);
    EXPECT_EQ(Order(*table), "XYZ");
    EXPECT_EQ(table->CrIndex(), 1);
  }
  {
    SCOPED_TRACE("cut off");
    auto table = TableOf("XYZ", 1);
    const QByteArray whole = TableArchive(IndexEntry(0) + TabEntry(0, "A"));
    // Two bytes are missing from the end, so the stored lengths reach past the data; the restore
    // notices this before it changes the table.
    EXPECT_THROW(table->InitWithArchive(whole.left(whole.size() - 2)), OutOfBoundsException);
    EXPECT_EQ(Order(*table), "XYZ");
  }
  {
    SCOPED_TRACE("no Index");
    auto table = TableOf("XYZ", 1);
    // Index is looked up only after the tabs have been replaced, so the exception leaves AB in
    // place, not XYZ.
    EXPECT_THROW(table->InitWithArchive(TableArchive(TabEntry(0, "A") + TabEntry(1, "B"))), KeyNotFoundException);
    EXPECT_EQ(Order(*table), "AB");
  }
  {
    SCOPED_TRACE("failing entry");
    auto table = TableOf("XYZ", 1);
    // The tabs are taken over one at a time: A is in place when "bad" makes its entry throw, C is
    // never reached, and the old tabs are already gone.
    EXPECT_THROW(table->InitWithArchive(TableArchive(IndexEntry(0) + TabEntry(0, "A") + TabEntry(1, "bad") +
                                                     TabEntry(2, "C"))),
                 TypeMismatchException);
    EXPECT_EQ(Order(*table), "A");
  }
}

TEST(ItemStatusStackArchive, CurrentEntryOnlyAndFailureKeepsHistory) {
  auto stack = StackOf("ABC");
  stack->Back();
  // A stack archives as the bare text of its current entry, without position or neighbours; a
  // table stores this text as the tab's value.
  EXPECT_EQ(stack->Archive(), "B");

  stack->InitWithArchive("Q");
  EXPECT_EQ(History(*stack), "Q");
  EXPECT_EQ(stack->CrIndex(), 0);

  auto kept = StackOf("AB");
  // The entry is restored before the history is replaced, so a failure here keeps both entries and
  // the index, unlike a failure in the table.
  EXPECT_THROW(kept->InitWithArchive("bad"), TypeMismatchException);
  EXPECT_EQ(History(*kept), "AB");
  EXPECT_EQ(kept->CrIndex(), 1);
}

TEST(ItemStatusStack, DroppedEntriesAreReleased) {
  auto stack = StackOf("ABC");
  stack->Back();
  stack->Back();
  int before = FakeItemStatus::Released;
  stack->NewStatus();  // drops B and C
  EXPECT_EQ(FakeItemStatus::Released, before + 2);
  before = FakeItemStatus::Released;
  stack->Back();
  // With A current in AN, clearing the history removes only N, hence one more release.
  stack->ClearHistory();  // drops N
  EXPECT_EQ(FakeItemStatus::Released, before + 1);
  before = FakeItemStatus::Released;
  // This is the last reference to the stack, so its destruction also releases the one entry left,
  // A.
  stack.reset();
  EXPECT_EQ(FakeItemStatus::Released, before + 1);
}

}  // namespace
