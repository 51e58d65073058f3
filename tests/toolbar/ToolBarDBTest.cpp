// The toolbar store: entry files, load order, saving the order, edits, layout and drawing.
#include "ToolBarTestSupport.h"

#include "core/DamagedFile.h"
#include "core/Exceptions.h"
#include "core/TextFileIO.h"
#include "files/OrvelDesktopFolder.h"
#include "files/OrvelFile.h"
#include "files/OrvelFilePicNotFound.h"
#include "osbridge/AliasMng.h"
#include "toolbar/ToolBarDB.h"
#include "toolbar/ToolBarItemView.h"
#include "toolbar/ToolBarView.h"

#include <QFile>
#include <QStandardPaths>

using namespace ToolBarTest;

namespace {

// A file that can't be opened gives empty bytes, so a missing entry shows up as a failed
// comparison.
QByteArray ReadBytes(const fs::path& file) {
  QFile in(QFile::decodeName(file.c_str()));
  if (!in.open(QIODevice::ReadOnly)) return {};
  return in.readAll();
}

fs::path Encoded(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

using Names = std::vector<std::string>;

class ToolBarDBTest : public ToolBarFixture {
 protected:
  // An entry file written the way the store writes them.
  void WriteEntry(const std::string& name, const fs::path& target) const {
    QFile out(QFile::decodeName((ToolBarFolder() / name).c_str()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The alias is made from the target as it is now. Tests that need an unresolved entry write it
    // first and delete the folder afterwards.
    out.write(AliasMng::CreateAlias(target));
  }
};

TEST_F(ToolBarDBTest, SeedingAnEmptyFolderWritesPrefixedEntriesThatLoadInOrder) {
  const fs::path desktop = MakeFolder("Desktop");
  const fs::path pictures = MakeFolder("Pictures");
  const fs::path downloads = MakeFolder("Downloads");
  // The test rests on the made folder being the one Qt reports as the desktop, since the last
  // check expects the desktop's own class.
  ASSERT_EQ(Encoded(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)), desktop);
  const std::vector<fs::path> seeded = {Home(), desktop, pictures, downloads};
  {
    // The store lives in an inner scope, so the one made later can only know what was written to
    // the folder.
    auto store = NewStore();
    EXPECT_EQ(store->Count(), 0);
    for (const fs::path& place : seeded) store->CreateItem(place);
    EXPECT_EQ(Targets(*store), seeded);
    store->SaveOrder();
  }
  const std::string homeName = Home().filename().string();
  EXPECT_EQ(EntryNames(), (Names{"000" + homeName + ".alias", "001Desktop.alias", "002Pictures.alias", "003Downloads.alias"}));
  EXPECT_EQ(ReadBytes(ToolBarFolder() / ("000" + homeName + ".alias")), AliasMng::CreateAlias(Home()));
  EXPECT_EQ(ReadBytes(ToolBarFolder() / "003Downloads.alias"), AliasMng::CreateAlias(downloads));

  auto reloaded = NewStore();
  EXPECT_EQ(Targets(*reloaded), seeded);
  EXPECT_TRUE(std::dynamic_pointer_cast<OrvelDesktopFolder>(reloaded->Items[1]->GetOFItem()));
}

TEST_F(ToolBarDBTest, PrefixCountsHiddenEntriesAndTheSaveRenumbers) {
  const fs::path a = MakeFolder("A"), b = MakeFolder("B"), c = MakeFolder("C"), d = MakeFolder("D");
  WriteEntry("000A.alias", a);
  WriteEntry("001B.alias", b);
  WriteEntry("002C.alias", c);
  MakeTextFile((ToolBarFolder() / ".DS_hidden").string());
  {
    auto store = NewStore();
    ASSERT_EQ(store->Count(), 3);
    store->CreateItem(d);
    // The folder already holds four entries, the hidden one included, so the new entry gets 004
    // although the row has only three items before it.
    EXPECT_EQ(EntryNames(), (Names{".DS_hidden", "000A.alias", "001B.alias", "002C.alias", "004D.alias"}));
    store->SaveOrder();
  }
  // Saving numbers by position in the row, so D at index 3 becomes 003. The hidden file is left
  // alone.
  EXPECT_EQ(EntryNames(), (Names{".DS_hidden", "000A.alias", "001B.alias", "002C.alias", "003D.alias"}));
}

TEST_F(ToolBarDBTest, TheSameFolderAddedTwiceKeepsTwoEntries) {
  const fs::path a = MakeFolder("A"), b = MakeFolder("B");
  {
    auto store = NewStore();
    store->CreateItem(a);
    store->CreateItem(b);
    store->RemoveItem(store->Items[0]);
    EXPECT_EQ(EntryNames(), (Names{"001B.alias"}));
    // One entry is left in the folder, so the next prefix is 001 again. "001B.alias" is taken,
    // which leads to the _2 form.
    store->CreateItem(b);
    EXPECT_EQ(EntryNames(), (Names{"001B.alias", "001B_2.alias"}));
    EXPECT_EQ(ReadBytes(ToolBarFolder() / "001B_2.alias"), AliasMng::CreateAlias(b));
    // Each item must know its own entry file, or removing one would delete the file of the other.
    EXPECT_NE(store->Items[0]->GetAliasFolderItem(), store->Items[1]->GetAliasFolderItem());
    store->SaveOrder();
  }
  auto reloaded = NewStore();
  EXPECT_EQ(Targets(*reloaded), (std::vector<fs::path>{b, b}));
  // The save first turns "001B.alias" into "000B.alias", which frees the name for "001B_2.alias".
  EXPECT_EQ(EntryNames(), (Names{"000B.alias", "001B.alias"}));
}

TEST_F(ToolBarDBTest, SavingTheOrderRenamesTheEntriesWithoutLosingAny) {
  const fs::path a = MakeFolder("A"), b = MakeFolder("B"), gone = MakeFolder("Gone"), renamed = MakeFolder("Old");
  const fs::path photos1 = MakeFolder("one/Photos"), photos2 = MakeFolder("two/Photos");
  WriteEntry("000A.alias", a);
  WriteEntry("001B.alias", b);
  WriteEntry("002Gone.alias", gone);
  WriteEntry("003Old.alias", renamed);
  WriteEntry("004Photos.alias", photos1);
  WriteEntry("005Photos.alias", photos2);
  {
    auto store = NewStore();
    ASSERT_EQ(store->Count(), 6);
    // This is a copy of the row, so the indices below keep meaning the loaded order while the
    // store's own list changes.
    auto items = store->Items;
    // B to the front, the two Photos swapped; Gone's target deleted, Old's renamed.
    store->MoveItemAfter(items[1], nullptr);
    store->MoveItemBefore(items[5], items[4]);
    fs::remove(gone);
    fs::rename(renamed, Home() / "New");
    store->SaveOrder();
    // Entries are renamed in row order. The second Photos moves to index 4 and wants
    // "004Photos.alias", which the first still holds, so it takes _2. The first then moves to
    // "005Photos.alias", just left free. Old's entry takes the new name of its folder, while
    // Gone's keeps its file name because its target can't be resolved.
    EXPECT_EQ(EntryNames(), (Names{"000B.alias", "001A.alias", "002Gone.alias", "003New.alias", "004Photos_2.alias",
                                   "005Photos.alias"}));
    // A later save (the next quit) gives the moved Photos the name the other one has left.
    store->SaveOrder();
  }
  EXPECT_EQ(EntryNames(),
            (Names{"000B.alias", "001A.alias", "002Gone.alias", "003New.alias", "004Photos.alias", "005Photos.alias"}));
  auto reloaded = NewStore();
  const std::vector<fs::path> targets = Targets(*reloaded);
  // The size is asserted because the checks below index into the list. Index 2 is left out, as
  // Gone's folder no longer exists.
  ASSERT_EQ(targets.size(), 6u);
  EXPECT_EQ(targets[0], b);
  EXPECT_EQ(targets[1], a);
  EXPECT_EQ(targets[3], Home() / "New");
  EXPECT_EQ(targets[4], photos2);
  EXPECT_EQ(targets[5], photos1);
}

TEST_F(ToolBarDBTest, ARenameOntoATakenNameTakesTheNextFreeForm) {
  // The unresolved entry keeps "001Photos.alias", the name the second Photos wants.
  const fs::path photos = MakeFolder("one/Photos"), gone = MakeFolder("Gone");
  WriteEntry("000Photos.alias", photos);
  WriteEntry("001Photos.alias", gone);
  {
    auto store = NewStore();
    fs::remove(gone);
    // The row becomes Gone, Photos. Photos at index 1 wants "001Photos.alias", but the unresolved
    // entry at index 0 is not renamed and still holds it, so the _2 form is used.
    store->MoveItemAfter(store->Items[0], store->Items[1]);
    store->SaveOrder();
  }
  EXPECT_EQ(EntryNames(), (Names{"001Photos.alias", "001Photos_2.alias"}));
  EXPECT_EQ(ReadBytes(ToolBarFolder() / "001Photos_2.alias"), AliasMng::CreateAlias(photos));
}

// Compared as text, "1000b" would come before "999a". Comparing the numbers puts 999 first.
TEST_F(ToolBarDBTest, LoadOrderFollowsThePrefixValue) {
  const fs::path a = MakeFolder("a"), b = MakeFolder("b");
  WriteEntry("1000b.alias", b);
  WriteEntry("999a.alias", a);
  auto store = NewStore();
  EXPECT_EQ(Targets(*store), (std::vector<fs::path>{a, b}));
}

TEST_F(ToolBarDBTest, EntriesThatAreNoPlacesLoadAndSurviveRemoval) {
  const fs::path target = MakeFolder("Later");
  WriteEntry("000Later.alias", target);
  fs::remove(target);
  MakeTextFile((ToolBarFolder() / "001notes.txt").string(), "plain text");
  fs::create_directory(ToolBarFolder() / "002sub");
  TestSupport::LoggedRows rows;
  auto store = NewStore();
  ASSERT_EQ(store->Count(), 3);

  // While its target is missing, an item shows the name of its entry file and the icon of a file
  // that does not exist.
  auto unresolved = store->Items[0];
  auto file = unresolved->GetOFItem();
  EXPECT_FALSE(file->Exists());
  EXPECT_EQ(file->DisplayName(), QStringLiteral("000Later.alias"));
  EXPECT_EQ(file->Icon(32, true), MakeFile<OrvelFile>(Home() / "nothing")->Icon(32, true));
  fs::create_directory(target);
  // The same item finds its target again once the folder is back, without the store being
  // reloaded.
  EXPECT_EQ(file->FolderItem(), target);
  EXPECT_EQ(file->DisplayName(), QStringLiteral("Later"));

  EXPECT_EQ(store->Items[1]->GetOFItem()->TrueFolderItem(), ToolBarFolder() / "001notes.txt");
  EXPECT_EQ(store->Items[2]->GetOFItem()->TrueFolderItem(), ToolBarFolder() / "002sub");
  // Clears the rows logged so far, so that only those from the removals are compared.
  rows.Take();
  // Items are removed from the end, so the indices of the remaining ones stay valid. A plain file
  // or folder leaves the row but stays on disk, and a log row says so.
  store->RemoveItem(store->Items[2]);
  store->RemoveItem(store->Items[1]);
  const QString skipped = QStringLiteral(
      "!ToolBarDB|RemoveItem:このファイルはツールバー項目でない可能性があります。安全のため、削除をスキップします");
  EXPECT_EQ(RowsOf(rows, QStringLiteral("ToolBarDB")), (QStringList{skipped, skipped}));
  // This entry is a real alias file, so removing the item deletes it as well.
  store->RemoveItem(store->Items[0]);
  EXPECT_EQ(store->Count(), 0);
  EXPECT_EQ(EntryNames(), (Names{"001notes.txt", "002sub"}));
}

// A place whose alias string is damaged is kept aside above the places, noted for the user and
// gone from the row; the good places load as before.
TEST_F(ToolBarDBTest, DamagedPlacesAreKeptAsideAndLeaveTheRow) {
  const fs::path a = MakeFolder("a"), b = MakeFolder("b");
  const QByteArray whole = AliasMng::CreateAlias(b);
  // An empty entry, an alias cut in half, and bytes that CreateAlias did not make.
  const QByteArray cases[] = {QByteArray(), whole.left(whole.size() / 2), QByteArray::fromHex("9f3a00ff17c2e4b05d6e")};
  for (const QByteArray& bytes : cases) {
    SCOPED_TRACE(bytes.toHex().toStdString());
    // Each round starts from an empty folder, so the names expected below don't depend on the case
    // before.
    for (const auto& entry : fs::directory_iterator(ToolBarFolder())) fs::remove(entry.path());
    WriteEntry("000a.alias", a);
    ASSERT_TRUE(TextFileIO::WriteAtomic(ToolBarFolder() / "001b.alias", bytes));
    // Discards notes from earlier work, so the single note counted below comes from this load.
    DamagedFile::TakeNotes();

    auto store = NewStore();
    EXPECT_EQ(Targets(*store), (std::vector<fs::path>{a}));
    EXPECT_EQ(EntryNames(), (Names{"000a.alias"}));
    const std::vector<DamagedFile::Note> notes = DamagedFile::TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].file, ToolBarFolder() / "001b.alias");
    // The copy goes beside the toolbar folder, not into it, where the next load would pick it up
    // as an entry.
    EXPECT_EQ(notes[0].copy.parent_path(), ToolBarFolder().parent_path());
    EXPECT_EQ(ReadBytes(notes[0].copy), bytes);
  }
}

TEST_F(ToolBarDBTest, FailedAddsLeaveTheRowAsItWas) {
  const fs::path place = MakeFolder("Place");
  TestSupport::LoggedRows rows;
  auto store = NewStore();
  store->CreateItem(place);
  ASSERT_EQ(store->Count(), 1);
  rows.Take();

  // Adding a place that does not exist is ignored without a log row, unlike the write failures
  // below.
  store->CreateItem(Home() / "missing");
  EXPECT_EQ(store->Count(), 1);
  EXPECT_TRUE(RowsOf(rows, QStringLiteral("ToolBarDB")).isEmpty());

  // The replaced writer throws in the middle of an add. The item must not join the row, since it
  // would have no entry file to come back from.
  ToolBarDB::SetEntryWriter([](const fs::path&, const QByteArray&) -> bool { throw IOException(QStringLiteral("disk full")); });
  store->CreateItem(place);
  EXPECT_EQ(store->Count(), 1);
  EXPECT_EQ(RowsOf(rows, QStringLiteral("ToolBarDB")), QStringList{QStringLiteral(
                             "!ToolBarDB|ERROR@CreateItem --項目の追加に失敗しました。初期設定フォルダが書込めない状態です: "
                             "Exception:IOException;disk full")});
  // The writer is static, so it is put back before the next step and before other tests use it.
  ToolBarDB::SetEntryWriter(nullptr);

  // With the folder itself gone the add fails with a message of its own, which also reaches the
  // system log.
  fs::remove_all(ToolBarFolder());
  store->CreateItem(place);
  EXPECT_EQ(store->Count(), 1);
  EXPECT_EQ(RowsOf(rows, QStringLiteral("ToolBarDB")), QStringList{QStringLiteral("!ToolBarDB|ERROR@CreateItem --ツールバーフォルダが見つかりません")});
  EXPECT_TRUE(syslog_.Lines().contains(QStringLiteral("[err] sender=ToolBarDB,msg=ERROR@CreateItem --ツールバーフォルダが見つかりません")));
}

TEST_F(ToolBarDBTest, LongNamesAreCutToFit) {
  // 252 bytes; "000" + the name + ".alias" leaves room for 246 of them, which would end inside
  // the 3-byte character.
  std::string longName(245, 'x');
  longName.append("\xE3\x81\x82zzzz");
  const fs::path place = MakeFolder(longName);
  auto store = NewStore();
  store->CreateItem(place);
  ASSERT_EQ(store->Count(), 1);
  const std::string name = EntryNames().at(0);
  // The cut falls back to the last whole character, so 245 of the 246 possible bytes are used. The
  // full name has 3 + 245 + 6 = 254 bytes, within the usual limit of 255.
  std::string expected = "000";
  expected.append(245, 'x').append(".alias");
  EXPECT_EQ(name, expected);
}

// Moves, each from the row a b c.
struct MoveCase {
  const char* name;
  bool after;
  int item;    // index into a b c, or -1 for an item not in the row
  // The value 3 picks the item that is not in the row.
  int target;  // index, or -1 for none
  const char* expected;
};

TEST_F(ToolBarDBTest, Moves) {
  // A target that can't be found counts as none, which means the end for "before" and the front
  // for "after". An item aimed at itself lands there too: moving b after b gives "bac", and before
  // b gives "acb". An item that is not in the row changes nothing.
  const MoveCase cases[] = {
      {"before none: end", false, 0, -1, "bca"}, {"after none: front", true, 2, -1, "cab"},
      {"after itself: front", true, 1, 1, "bac"}, {"before itself: end", false, 1, 1, "acb"},
      {"before a neighbour", false, 2, 1, "acb"}, {"after a neighbour", true, 0, 1, "bac"},
      {"an item not in the row", true, -1, 0, "abc"}, {"before an item not in the row", false, 0, 3, "bca"},
  };
  const fs::path a = MakeFolder("a"), b = MakeFolder("b"), c = MakeFolder("c");
  for (const MoveCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Each case gets a new store with the items pushed in directly, so it starts from a b c and
    // needs no entry files.
    auto store = std::make_shared<ToolBarDB>(nullptr, QString());
    const std::vector<fs::path> paths = {a, b, c};
    for (const fs::path& p : paths) store->Items.push_back(std::make_shared<ToolBarItemView>(MakeFile<OrvelFile>(p), fs::path()));
    auto outsider = std::make_shared<ToolBarItemView>(MakeFile<OrvelFile>(a), fs::path());
    auto pick = [&](int i) { return i < 0 ? nullptr : (i == 3 ? outsider : store->Items[i]); };
    // A negative index means the outsider for the item, but no target at all for the target.
    auto item = tc.item < 0 ? outsider : pick(tc.item);
    auto target = pick(tc.target);
    if (tc.after)
      store->MoveItemAfter(item, target);
    else
      store->MoveItemBefore(item, target);
    std::string order;
    for (const fs::path& t : Targets(*store)) order += t.filename().string();
    EXPECT_EQ(order, tc.expected);
  }
  auto single = std::make_shared<ToolBarDB>(nullptr, QString());
  single->Items.push_back(std::make_shared<ToolBarItemView>(MakeFile<OrvelFile>(a), fs::path()));
  auto only = single->Items[0];
  // Moving the only item must neither lose nor double it.
  single->MoveItemAfter(only, nullptr);
  EXPECT_EQ(single->Items, std::vector<ToolBarDB::ItemPtr>{only});
}

TEST_F(ToolBarDBTest, LayoutAndHitTest) {
  auto store = NewStore();
  store->CreateItem(MakeFolder("a"));
  store->CreateItem(MakeFolder("b"));
  // Left and Width are read only after this call has laid out the row.
  store->OrderItems();
  const auto& items = store->Items;
  EXPECT_EQ(items[0]->Left, 0);
  EXPECT_EQ(items[1]->Left, items[0]->Width + 4);
  const int64_t margin = 10;
  // The position includes the margin, so 10 + Left is the item's left edge. Both edges miss: the
  // first hit is at Left + 1, and Left + Width is already outside.
  EXPECT_EQ(store->GetItemAtX(margin + items[1]->Left, margin), nullptr);
  EXPECT_EQ(store->GetItemAtX(margin + items[1]->Left + 1, margin), items[1]);
  EXPECT_EQ(store->GetItemAtX(margin + items[0]->Width + 2, margin), nullptr);  // the gap
  EXPECT_EQ(store->GetItemAtX(margin + items[1]->Left + items[1]->Width, margin), nullptr);
  EXPECT_EQ(store->Archive(), QByteArray());
}

}  // namespace
