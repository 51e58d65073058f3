/*
 * Checks OrvelPickUpFolder, whose entries are read from a pickup file instead of a directory,
 * largely by comparing that file with bytes put together here by hand, so the expected form does
 * not rest on the writer being tested. MoveFInto registers entries and saves at once, while
 * AddItem leaves the writing to a later save or to the destructor. Inner blocks end a pickup's
 * life so that its last save is done before the file is read or opened again. Logged rows count
 * the saves, and Stamp shows where none took place.
 */
#include "core/DictionaryFile.h"
#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/TextFileIO.h"
#include "files/OFList.h"
#include "files/OrvelFolder.h"
#include "files/OrvelPickUpFolder.h"
#include "files/SpFolders.h"
#include "support/LoggedRows.h"
#include "support/ResourceLimits.h"
#include "FilesTestSupport.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using FilesTest::WriteText;
using TestSupport::Hex;

const QByteArray kHeader = QByteArrayLiteral("!Format=[Dic]\n");
// A dictionary record without entries: length 6, which counts its own four bytes and the two of
// the type, then 84 03, which is 0x0384 or 900 in little-endian order.
const QByteArray kEmptyPickup = kHeader + Hex("06 00 00 00 84 03");
// Refusals are logged with a small u in "Pickup", the other rows with "PickUp"; the comparisons
// depend on that spelling.
const QString kRefused = QStringLiteral("!OrvelPickupFolder|");

// The marker makes an unreadable file differ visibly from an empty one when a comparison fails.
QByteArray ReadBytes(const fs::path& file) { return TextFileIO::ReadAll(file).value_or(QByteArray("<missing>")); }

// Writes the low byte first whatever the machine's own byte order is.
QByteArray Le32(uint32_t v) {
  QByteArray b(4, '\0');
  qToLittleEndian(v, b.data());
  return b;
}
QByteArray Le16(uint16_t v) {
  QByteArray b(2, '\0');
  qToLittleEndian(v, b.data());
  return b;
}

// The pickup file of entries 1 .. N with these paths, written out by hand: a dictionary record
// (900) of integer keys (record 2) and file item records (1006) holding the path bytes.
QByteArray PickupBytes(const std::vector<fs::path>& paths) {
  QByteArray body;
  int64_t key = 0;
  for (const fs::path& path : paths) {
    QByteArray keyBytes(8, '\0');
    // Raised before it is written, so the first entry gets key 1.
    qToLittleEndian(++key, keyBytes.data());
    // The length counts the whole record: 4 for itself, 2 for the type and 8 for the key make 14.
    body += Le32(14) + Le16(2) + keyBytes;
    const QByteArray native = QByteArray::fromStdString(path.native());
    // The path has no terminator; its end follows from the length. A path of 10 bytes gives a
    // record of 16.
    body += Le32(uint32_t(6 + native.size())) + Le16(1006) + native;
  }
  // The outer length covers the keys and items too: one entry with a path of 10 bytes makes a body
  // of 14 + 16 = 30 and a length of 36.
  return kHeader + Le32(uint32_t(6 + body.size())) + Le16(900) + body;
}

// Identity and time of a file, to show it was not written.
struct Stamp {
  // A file replaced by a new one shows in the inode, one written in place shows in the time, so
  // both are compared.
  ino_t inode;
  timespec mtime;
  bool operator==(const Stamp& o) const {
    return inode == o.inode && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
  }
};
Stamp StampOf(const fs::path& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return {st.st_ino, st.st_mtim};
}

class PickUpFolderTest : public FilesTest::FilesFixture {
 protected:
  void SetUp() override {
    ErrMng::SetSyslogSink([](int, const QString&) {});
    // Entries are stored as records and come back as objects, so the classes are registered before
    // a case opens a pickup or an archive.
    OrvelFile::RegisterClass();
    OrvelFolder::RegisterClass();
    OrvelPickUpFolder::RegisterClass();
  }
  void TearDown() override { ErrMng::SetSyslogSink(nullptr); }

  // Files holding their own names, under the work folder.
  std::vector<fs::path> MakeFiles(const std::vector<std::string>& names, const std::string& dir = "files") {
    // The paths come back in the order of the names given, which the cases use as the order of
    // registering.
    fs::create_directories(Work(dir));
    std::vector<fs::path> paths;
    for (const auto& name : names) {
      paths.push_back(Work(dir) / name);
      WriteText(paths.back(), name);
    }
    return paths;
  }
  static std::vector<fs::path> Paths(OrvelPickUpFolder& pickup) {
    std::vector<fs::path> paths;
    // Takes the stored path, which an entry keeps even while its file is away.
    for (int64_t i = 1; i <= pickup.Count(); ++i) paths.push_back(pickup.GetContentsAtNum(i)->StoredTarget());
    return paths;
  }
  static int SaveLines(const QStringList& rows, const QString& file) {
    // Matches the complete row, so saves of another pickup are not counted.
    return int(rows.count(QStringLiteral("DictionaryFile|Save :") + file));
  }

  // Points the configuration folder at a temporary one, so the pickups folder is not the one of
  // the user running the tests.
  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::LoggedRows log_;
};

TEST_F(PickUpFolderTest, NewPickupIsCreatedEmptyAtOnce) {
  const fs::path file = Work("new.pickup");
  auto pickup = MakeFile<OrvelPickUpFolder>(file);
  // The file is there right after opening, before an entry is added or a save is asked for.
  EXPECT_EQ(ReadBytes(file), kEmptyPickup);
  // The header line has 14 bytes and the empty record 6.
  EXPECT_EQ(kEmptyPickup.size(), 20);
  EXPECT_TRUE(pickup->IsInited());
  EXPECT_FALSE(pickup->IsPickupChanged());  // the check at opening ran
  EXPECT_EQ(pickup->Count(), 0);
  const QStringList rows = log_.Take();
  EXPECT_EQ(rows.first(), "OrvelPickUpFolder|初期化開始");
  EXPECT_TRUE(rows.contains("OrvelPickUpFolder|初期化完了")) << rows.join('\n').toStdString();
  // A leading '!' marks an error row, so opening a new pickup must log none.
  EXPECT_FALSE(rows.join('\n').contains('!')) << rows.join('\n').toStdString();
}

TEST_F(PickUpFolderTest, MoveFIntoRegistersExistingItemsAndSavesOnce) {
  const fs::path file = Work("p.pickup");
  // Deliberately out of name order, so a sort on the way to the file would show.
  const auto paths = MakeFiles({"b.jpg", "a.jpg", "c.jpg"});
  auto pickup = MakeFile<OrvelPickUpFolder>(file);
  log_.Take();

  EXPECT_EQ(pickup->MoveFInto(paths), 0);
  EXPECT_EQ(ReadBytes(file), PickupBytes(paths));  // the order of registering, not of names
  // Three items go in with a single save.
  EXPECT_EQ(SaveLines(log_.Take(), "p.pickup"), 1);
  for (int64_t i = 1; i <= 3; ++i) EXPECT_FALSE(pickup->GetContentsAtNum(i)->AliasRecord().isEmpty());

  const Stamp before = StampOf(file);
  // An empty list is answered with 2 and writes nothing, unlike the list below, whose items are
  // all unusable: that one is answered with 0 and saved once.
  EXPECT_EQ(pickup->MoveFInto({}), 2);
  EXPECT_TRUE(StampOf(file) == before);

  EXPECT_EQ(pickup->MoveFInto({Work("gone.jpg"), fs::path()}), 0);
  EXPECT_EQ(SaveLines(log_.Take(), "p.pickup"), 1);
  EXPECT_EQ(ReadBytes(file), PickupBytes(paths));
  EXPECT_EQ(pickup->Count(), 3);
}

TEST_F(PickUpFolderTest, DuplicatesGoButNamesDifferingInCaseStay) {
  // Needs a file system that tells upper and lower case apart; otherwise the first two names would
  // be one file.
  const auto paths = MakeFiles({"a.jpg", "A.jpg", "b.jpg"});
  const fs::path file = Work("p.pickup");
  auto pickup = MakeFile<OrvelPickUpFolder>(file);
  pickup->MoveFInto(paths);
  // Both are registered already, so the entries keep their first positions and the file keeps its
  // bytes.
  pickup->MoveFInto({paths[2], paths[0]});
  EXPECT_EQ(Paths(*pickup), paths);
  EXPECT_EQ(ReadBytes(file), PickupBytes(paths));

  // The same file reached by another spelling of its path is the same file.
  pickup->MoveFInto({Work("files") / "." / "b.jpg"});
  EXPECT_EQ(Paths(*pickup), paths);
}

TEST_F(PickUpFolderTest, ReadsEveryPositiveIntegerKeyAndRenumbersOnSave) {
  const auto paths = MakeFiles({"1.jpg", "2.jpg", "4.jpg"});
  const fs::path file = Work("gaps.pickup");
  {
    DictionaryFile fixture(file);
    // Set in the order 4, 1, 2 with no key 3: the pickup has to go by the keys' values and step
    // over the gap.
    fixture.Set(int64_t{4}, Variant(MakeFile<OrvelFile>(paths[2])));
    fixture.Set(int64_t{1}, Variant(MakeFile<OrvelFile>(paths[0])));
    fixture.Set(int64_t{2}, Variant(MakeFile<OrvelFile>(paths[1])));
    // None of the next three may become an entry: a value that is no file, a key that is not
    // positive and a key that is no integer.
    fixture.Set(int64_t{5}, "not a file");
    fixture.Set(int64_t{0}, Variant(MakeFile<OrvelFile>(Work("files") / "zero.jpg")));
    fixture.Set("Name", Variant(MakeFile<OrvelFile>(Work("files") / "named.jpg")));
    // Save returns something that tests true on failure, so false means it was written.
    ASSERT_FALSE(fixture.Save());
  }
  auto pickup = MakeFile<OrvelPickUpFolder>(file);
  EXPECT_EQ(Paths(*pickup), paths);
  // The entries read from 1, 2 and 4 are written as 1, 2 and 3, which is what PickupBytes numbers
  // them.
  pickup->SavePickup();
  EXPECT_EQ(ReadBytes(file), PickupBytes(paths));
}

// Keys 1 .. N in order, one holding a number: the value is no record and the save drops it.
TEST_F(PickUpFolderTest, NumberedValuesThatAreNoRecordAreDroppedOnSave) {
  const auto paths = MakeFiles({"a.jpg", "b.jpg"});
  struct Case {
    const char* name;
    std::vector<Variant> values;
  };
  // In the first case 42 is dropped and b.jpg becomes the one entry; removing the last entry
  // leaves none. In the second, "text" is dropped, the entries are a.jpg and b.jpg, and a.jpg is
  // left.
  const Case cases[] = {{"only a number", {Variant(42)}},
                        {"a number after a file", {Variant(MakeFile<OrvelFile>(paths[0])), Variant("text")}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = Work(std::string(c.name) + ".pickup");
    {
      DictionaryFile fixture(file);
      for (size_t i = 0; i < c.values.size(); ++i) fixture.Set(int64_t(i + 1), c.values[i]);
      ASSERT_FALSE(fixture.Save());
    }
    {
      auto pickup = MakeFile<OrvelPickUpFolder>(file);
      ASSERT_TRUE(pickup->IsInited());
      ASSERT_NO_THROW(EXPECT_EQ(pickup->MoveFInto({paths[1]}), 0));
      // Compared with the pickup's own entries: memory and file must agree once the odd value is
      // gone.
      EXPECT_EQ(ReadBytes(file), PickupBytes(Paths(*pickup)));
      ASSERT_NO_THROW(pickup->RemoveFromPickupByNum(pickup->Count()));
    }
    auto reopened = MakeFile<OrvelPickUpFolder>(file);
    // One path fewer than there were values, 0 and 1 in the two cases. The cast keeps the
    // subtraction signed.
    EXPECT_EQ(Paths(*reopened), std::vector<fs::path>(paths.begin(), paths.begin() + long(c.values.size()) - 1));
  }
}

TEST_F(PickUpFolderTest, RemovingEntriesSavesEachTime) {
  const auto paths = MakeFiles({"1", "2", "3", "4"});
  const fs::path file = Work("r.pickup");
  auto pickup = MakeFile<OrvelPickUpFolder>(file);
  pickup->MoveFInto({paths[0], paths[1], paths[2]});
  log_.Take();

  const Stamp before = StampOf(file);
  // With three entries, 4 and 0 are the nearest numbers outside. Both log an error and leave the
  // file alone.
  pickup->RemoveFromPickupByNum(pickup->Count() + 1);
  pickup->RemoveFromPickupByNum(0);
  EXPECT_TRUE(StampOf(file) == before);
  EXPECT_EQ(log_.Take(), (QStringList{"!OrvelPickUpFolder|Error on RemoveFromPickupByNum : Num=4 , LastIndex=3",
                                      "!OrvelPickUpFolder|Error on RemoveFromPickupByNum : Num=0 , LastIndex=3"}));
  // Positions outside the contents read as nothing, without a line.
  EXPECT_EQ(pickup->GetContentsAtNum(0), nullptr);
  EXPECT_EQ(pickup->GetContentsAtNum(4), nullptr);
  EXPECT_TRUE(log_.Take().isEmpty());

  pickup->MoveFInto({paths[3]});
  pickup->SetSelect(1, true);
  pickup->SetSelect(3, true);
  log_.Take();
  // Entries 1 and 3 go. Had the second removal used its old number after the first had closed the
  // gap, file "4" would have gone instead of "3".
  pickup->RemoveSelectionFromPickup();
  EXPECT_EQ(Paths(*pickup), (std::vector<fs::path>{paths[1], paths[3]}));
  // One save for each of the two entries removed and one at the end; the call below, with nothing
  // selected, shows that last one by itself.
  EXPECT_EQ(SaveLines(log_.Take(), "r.pickup"), 3);
  EXPECT_EQ(ReadBytes(file), PickupBytes({paths[1], paths[3]}));

  pickup->RemoveSelectionFromPickup();  // nothing selected: saved once all the same
  EXPECT_EQ(SaveLines(log_.Take(), "r.pickup"), 1);
}

// A save finds many entries of one folder by reading the folder: a file renamed there is still
// followed to its new name, and a deleted one keeps its path.
TEST_F(PickUpFolderTest, SavingManyEntriesOfOneFolderFollowsRenamesAndKeepsMissing) {
  std::vector<std::string> names;
  // Enough entries in one folder for the save to read the folder instead of looking for them one
  // by one.
  for (int i = 0; i < 12; ++i) names.push_back("p" + std::to_string(i) + ".jpg");
  auto paths = MakeFiles(names);
  const fs::path file = Work("m.pickup");
  auto pickup = MakeFile<OrvelPickUpFolder>(file);
  pickup->MoveFInto(paths);
  ASSERT_EQ(pickup->Count(), 12);

  fs::rename(paths[3], Work("files") / "renamed.jpg");
  fs::remove(paths[7]);
  pickup->SavePickup();
  // Only index 3 changes: the deleted file at 7 stays in the expected bytes under its old path.
  auto expected = paths;
  expected[3] = Work("files") / "renamed.jpg";
  EXPECT_EQ(ReadBytes(file), PickupBytes(expected));
}

TEST_F(PickUpFolderTest, DisplayNameDropsTheExtensionAndMarksWorkingPickups) {
  const fs::path pickups = SpFolders::Pickups();
  ASSERT_FALSE(pickups.empty());
  // The folder is open to its owner alone, mode 0700, and the mask leaves out the special bits.
  EXPECT_EQ(fs::status(pickups).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(pickups.parent_path(), config_.Path() / "com.vantelo.orvel5");

  // The mark after the name depends on the place: a pickup in this folder gets it, the one in the
  // work folder below does not.
  auto working = MakeFile<OrvelPickUpFolder>(pickups / "名前.pickup");
  EXPECT_EQ(working->DisplayName(), "名前[仮保存中]");
  // The extension is recognised in capitals too, but it must match whole: ".pickups" further down
  // stays part of the name.
  auto elsewhere = MakeFile<OrvelPickUpFolder>(Work("名前.PICKUP"));
  EXPECT_EQ(elsewhere->DisplayName(), "名前");
  auto notAPickupName = MakeFile<OrvelPickUpFolder>(Work("list.pickups"));
  EXPECT_EQ(notAPickupName->DisplayName(), "list.pickups");
}

TEST_F(PickUpFolderTest, SymbolicLinkStandsForItsTarget) {
  const fs::path target = Work("real.pickup");
  const fs::path link = Work("link.pickup");
  // The link is relative and its target does not exist yet, so opening the pickup has to create
  // the file at the far end of the link.
  fs::create_symlink("real.pickup", link);
  const auto paths = MakeFiles({"a.jpg"});
  {
    auto pickup = MakeFile<OrvelPickUpFolder>(link);
    pickup->MoveFInto(paths);
    EXPECT_EQ(pickup->DisplayName(), "real");
  }
  // A save that put a new file in place of the path it was given would have turned the link into
  // an ordinary file.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(target), PickupBytes(paths));
}

TEST_F(PickUpFolderTest, PickupWithoutFileRefusesUntilRestored) {
  const auto paths = MakeFiles({"a.jpg", "b.jpg"});
  const fs::path file = Work("saved.pickup");
  {
    DictionaryFile fixture(file);
    fixture.Set(int64_t{1}, Variant(MakeFile<OrvelFile>(paths[0])));
    fixture.Set(int64_t{2}, Variant(MakeFile<OrvelFile>(paths[1])));
    // Repeats the first path, so the restore further down has a duplicate to deal with.
    fixture.Set(int64_t{3}, Variant(MakeFile<OrvelFile>(paths[0])));
    ASSERT_FALSE(fixture.Save());
  }
  auto pickup = MakeFile<OrvelPickUpFolder>();
  // Opening without a file already calls FolderItem and Update, and their refusals are logged
  // before initialising is reported as complete.
  QStringList rows = log_.Take();
  EXPECT_TRUE(rows.contains(kRefused + "未初期化状態でのFolderItemメソッドは受け付けられません"));
  EXPECT_TRUE(rows.contains(kRefused + "未初期化状態でのUpdateメソッドは受け付けられません"));
  EXPECT_EQ(rows.last(), "OrvelPickUpFolder|初期化完了");

  // Refused with 1000 although both files exist: there is no pickup file to save them to.
  EXPECT_EQ(pickup->MoveFInto(paths), 1000);
  EXPECT_EQ(pickup->DisplayName(), QString());
  EXPECT_EQ(pickup->Archive(), QByteArray());
  EXPECT_EQ(pickup->GetContentsAtNum(1), nullptr);
  pickup->RemoveFromPickupByNum(1);
  pickup->RemoveSelectionFromPickup();
  pickup->AddItem(std::make_shared<OFList>());
  pickup->SavePickup();
  // The refused calls above leave one row each, in the order they were made.
  EXPECT_EQ(log_.Take(), (QStringList{kRefused + "未初期化状態でのMoveFIntoメソッドは受け付けられません",
                                      kRefused + "未初期化状態でのDisplayNameは受け付けられません",
                                      kRefused + "未初期化状態でのArchiveは受け付けられません",
                                      kRefused + "未初期化状態でのGetContentsメソッドは受け付けられません",
                                      kRefused + "未初期化状態でのRemoveFromメソッドは受け付けられません",
                                      kRefused + "未初期化状態でのRemoveSelectionメソッドは受け付けられません",
                                      kRefused + "未初期化状態でのAddItemは受け付けられません",
                                      "!OrvelPickUpFolder|SavePickup:skip: PickupFoler is not inited or loaded."}));
  EXPECT_TRUE(pickup->IsPickupChanged());

  // Restored from an archive: the entries load as they are; the first check removes the repeat.
  const Stamp before = StampOf(file);
  // A pickup's archive is nothing but the path of its file, so the entries are read from that file
  // now.
  pickup->InitWithArchive(QByteArray::fromStdString(file.native()));
  EXPECT_TRUE(pickup->IsInited());
  // Still three: restoring neither removes the repeat nor writes the file.
  EXPECT_EQ(pickup->Count(), 3);
  EXPECT_TRUE(StampOf(file) == before);
  // True because the check found something to change: the entry under key 3 goes and the file is
  // saved with two.
  EXPECT_TRUE(pickup->Update());
  EXPECT_EQ(Paths(*pickup), paths);
  EXPECT_EQ(ReadBytes(file), PickupBytes(paths));
  EXPECT_EQ(pickup->Archive(), QByteArray::fromStdString(file.native()));
}

// A pickup's entries come from its file, not a listing: an unlisted restore reads them too.
TEST_F(PickUpFolderTest, AnUnlistedRestoreStillReadsThePickupFile) {
  const auto paths = MakeFiles({"a.jpg", "b.jpg"});
  const fs::path file = Work("saved.pickup");
  WriteText(file, PickupBytes(paths).toStdString());
  auto pickup = MakeFile<OrvelPickUpFolder>();
  {
    // The scope that puts off a directory's listing must not put off the reading of a pickup file.
    const OrvelFolder::UnlistedRestore unlisted;
    pickup->InitWithArchive(QByteArray::fromStdString(file.native()));
  }
  // Asks by position before anything calls Count, so the entries have to be there already.
  ASSERT_TRUE(pickup->GetContentsAtNum(2));
  EXPECT_EQ(pickup->GetContentsAtNum(2)->StoredTarget(), paths[1]);
  EXPECT_EQ(Paths(*pickup), paths);
}

TEST_F(PickUpFolderTest, FilesThatAreNoPickupAreNeverWrittenOver) {
  const auto paths = MakeFiles({"a.jpg"});
  // The record claims 0x40 = 64 bytes, but just 8 follow the header.
  const QByteArray damagedBody = kHeader + Hex("40 00 00 00 84 03 0E 00");
  // A complete record, 4 + 2 + 4 = 10 bytes as its length says, but of type 8 instead of 900.
  const QByteArray notADictionary = kHeader + Hex("0A 00 00 00 08 00 61 62 63 64");
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // Empty bytes stand for the case where a directory has the pickup's name.
  for (const Case& c : {Case{"hello", "hello\nworld"}, Case{"damaged body", damagedBody}, Case{"folder", {}}}) {
    SCOPED_TRACE(c.name);
    const fs::path file = Work(std::string(c.name) + ".pickup");
    if (c.bytes.isEmpty()) fs::create_directory(file);
    else WriteText(file, c.bytes.toStdString());
    {
      // The pickup goes out of scope before the comparison, so a save by its destructor would be
      // noticed too.
      auto pickup = MakeFile<OrvelPickUpFolder>(file);
      EXPECT_FALSE(pickup->IsInited());
      EXPECT_EQ(pickup->MoveFInto(paths), 1000);
      EXPECT_EQ(pickup->PickUpFile(), nullptr);
    }
    if (c.bytes.isEmpty()) EXPECT_TRUE(fs::is_directory(file));
    else EXPECT_EQ(ReadBytes(file), c.bytes);
    const QStringList rows = log_.Take();
    EXPECT_TRUE(rows.contains("!OrvelPickUpFolder|初期化失敗: F=" + TextFileIO::PathText(file))) << rows.join('\n').toStdString();
  }

  // A body that is no dictionary is set aside by the dictionary file; the pickup starts empty.
  const fs::path other = Work("other.pickup");
  WriteText(other, notADictionary.toStdString());
  auto pickup = MakeFile<OrvelPickUpFolder>(other);
  EXPECT_TRUE(pickup->IsInited());
  // The outcome differs from the damaged body above: the record could be read and was just of
  // another kind, so the path is free for an empty pickup.
  EXPECT_EQ(ReadBytes(other), kEmptyPickup);
}

TEST_F(PickUpFolderTest, DamagedPickupInsideAnArchiveLeavesTheRestRestored) {
  const auto paths = MakeFiles({"a.jpg"});
  const fs::path file = Work("inner.pickup");
  QByteArray archive;
  {
    // The block must end before the file is spoilt, because a pickup saves when it is destroyed
    // and would write over "hello".
    auto outer = Dictionary::Create();
    outer->SetValue(int64_t{1}, Variant(MakeFile<OrvelPickUpFolder>(file)));
    outer->SetValue(int64_t{2}, Variant(MakeFile<OrvelFile>(paths[0])));
    archive = DictionaryServices::Dictionary_Description(outer);
  }
  WriteText(file, "hello");
  log_.Take();
  const std::shared_ptr<Dictionary> restored = DictionaryServices::Dictionary_InitDictWithArchive(archive);
  ASSERT_TRUE(restored);
  auto pickup = restored->Value(int64_t{1}).ToObjectAs<OrvelPickUpFolder>();
  auto other = restored->Value(int64_t{2}).ToObjectAs<OrvelFile>();
  // The pickup comes back as an object even though its file cannot be read; it is just not
  // initialised, and the file entry beside it is unaffected.
  ASSERT_TRUE(pickup && other);
  EXPECT_FALSE(pickup->IsInited());
  EXPECT_EQ(other->TrueFolderItem(), paths[0]);
  EXPECT_TRUE(log_.Take().contains("!OrvelPickUpFolder|InitWithArchive:err: cannot open pickup: F=" +
                                   TextFileIO::PathText(file)));
  EXPECT_EQ(ReadBytes(file), "hello");

  // A path naming nothing: nothing is created.
  auto restoredLater = MakeFile<OrvelPickUpFolder>();
  // Drops the rows from opening without a file, so the one checked below is the restore's own.
  log_.Take();
  // Unlike opening a pickup by its path, which creates the file, restoring one from an archive
  // needs it to exist.
  restoredLater->InitWithArchive(QByteArray::fromStdString(Work("gone.pickup").native()));
  EXPECT_FALSE(restoredLater->IsInited());
  EXPECT_FALSE(fs::exists(Work("gone.pickup")));
  EXPECT_EQ(log_.Take(), (QStringList{"!OrvelPickUpFolder|InitWithArchive:err: cannot open pickup: F=" +
                                      TextFileIO::PathText(Work("gone.pickup"))}));
}

TEST_F(PickUpFolderTest, AddItemShowsAtOnceAndIsWrittenAtTheNextSave) {
  const auto paths = MakeFiles({"a.jpg", "b.jpg"});
  const fs::path file = Work("add.pickup");
  {
    auto pickup = MakeFile<OrvelPickUpFolder>(file);
    pickup->MoveFInto({paths[0]});
    log_.Take();
    auto list = std::make_shared<OFList>();
    list->AddFile(MakeFile<OrvelFile>(paths[1]));
    pickup->AddItem(list);
    EXPECT_EQ(Paths(*pickup), paths);
    // The added entry shows in Paths while the file still holds just the first one.
    EXPECT_EQ(ReadBytes(file), PickupBytes({paths[0]}));
    EXPECT_EQ(log_.Take(), (QStringList{"!OrvelPickupFolder|メソッドAddItemはOrvelFolderに仮想的にファイルを追加する際に"
                                        "使用されます。Pickupへの登録にはMoveFIntoを使用して下さい"}));
  }
  EXPECT_EQ(ReadBytes(file), PickupBytes(paths));  // the destructor saved

  {
    auto pickup = MakeFile<OrvelPickUpFolder>(file);
    // With this set, closing removes the file instead of leaving a saved one behind.
    pickup->SetShouldDeleteWhenClose(true);
  }
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(PickUpFolderTest, EntriesOnAnUnpluggedDriveSurviveSortsAndSaves) {
  const auto paths = MakeFiles({"c.jpg", "a.jpg"});
  const auto onDrive = MakeFiles({"b.jpg"}, "drive");
  const std::vector<fs::path> all = {paths[0], paths[1], onDrive[0]};
  const fs::path file = Work("u.pickup");
  // Lies outside the work folder, so the files moved here are not found near their old place.
  TestSupport::ScopedTempDir elsewhere;
  const fs::path unplugged = elsewhere.Path() / "drive";
  {
    auto pickup = MakeFile<OrvelPickUpFolder>(file);
    pickup->MoveFInto(all);
    // Moving the whole folder away stands for pulling out the drive: the file and its parent
    // folder go together.
    fs::rename(Work("drive"), unplugged);
    pickup->Sort(OrvelFolder::kSortName, OrvelFolder::kOrderAsc);
    // By name b.jpg would stand between the other two; an entry whose file cannot be reached goes
    // last.
    EXPECT_EQ(Paths(*pickup), (std::vector<fs::path>{paths[1], paths[0], onDrive[0]}));
    pickup->SavePickup();
    pickup->SavePickup();  // the entry's alias string is spent by now
    EXPECT_EQ(ReadBytes(file), PickupBytes({paths[1], paths[0], onDrive[0]}));
  }
  {
    // Opened while the drive is away: the entry loads, stays and is saved again.
    auto pickup = MakeFile<OrvelPickUpFolder>(file);
    EXPECT_EQ(pickup->Count(), 3);
    EXPECT_FALSE(pickup->GetContentsAtNum(3)->Exists());
    // Nothing is selected, so this comes down to a save, made by a pickup that never saw the
    // missing file.
    pickup->RemoveSelectionFromPickup();
  }
  EXPECT_EQ(ReadBytes(file), PickupBytes({paths[1], paths[0], onDrive[0]}));

  // Back at the old path, so the stored entries point to existing files again without being
  // changed.
  fs::rename(unplugged, Work("drive"));
  auto pickup = MakeFile<OrvelPickUpFolder>(file);
  ASSERT_EQ(pickup->Count(), 3);
  for (int64_t i = 1; i <= 3; ++i) EXPECT_TRUE(pickup->GetContentsAtNum(i)->Exists()) << i;
}

// A pickup on a full disk: opening never fails for a write, and a save that cannot write keeps
// its entries in memory and logs the failure.
TEST_F(PickUpFolderTest, AFailedWriteNeitherStopsTheOpeningNorLosesEntries) {
  const auto paths = MakeFiles({"a.jpg", "b.jpg"});
  const fs::path file = Work("full.pickup");
  // Takes the rows and so empties the log: a second call counts what came since the first.
  const auto errors = [this] {
    QStringList rows = log_.Take();
    rows = rows.filter(QStringLiteral("!OrvelPickUpFolder|"));
    return rows.size();
  };

  // A pickup stored in the current form is not written at all by opening it.
  TextFileIO::WriteAtomic(file, PickupBytes(paths));
  const Stamp current = StampOf(file);
  {
    auto opened = MakeFile<OrvelPickUpFolder>(file);
    EXPECT_EQ(Paths(*opened), paths);
    // An equal stamp rules out even a rewrite with the same bytes.
    EXPECT_TRUE(StampOf(file) == current);
  }

  // One in an older form (the header's letter case) is rewritten; on a full disk it opens all
  // the same, with its entries, and the file stays as it was.
  QByteArray old = PickupBytes(paths);
  // Both header forms are 14 bytes long and differ in letter case alone, so the records after them
  // stay as they are.
  old.replace(0, kHeader.size(), QByteArrayLiteral("!format=[dic]\n"));
  TextFileIO::WriteAtomic(file, old);
  log_.Take();
  std::shared_ptr<OrvelPickUpFolder> pickup;
  {
    // Stands in for the full disk by limiting how large a file may grow. The limit ends with the
    // block, before the file is read back and before the last save.
    TestSupport::ScopedFileSizeLimit full(1);
    ASSERT_NO_THROW(pickup = MakeFile<OrvelPickUpFolder>(file));
  }
  // The rewrite was tried once and logged once; the pickup opened with its entries all the same.
  EXPECT_EQ(errors(), 1);
  EXPECT_TRUE(pickup->IsInited());
  EXPECT_EQ(Paths(*pickup), paths);
  EXPECT_EQ(ReadBytes(file), old);

  // A save that cannot write: nothing escapes, the entry added stays in memory.
  const auto more = MakeFiles({"c.jpg"});
  {
    TestSupport::ScopedFileSizeLimit full(1);
    // 0 although the save failed: the result speaks of the registering, and the failure shows in
    // the log alone.
    ASSERT_NO_THROW(EXPECT_EQ(pickup->MoveFInto(more), 0));
  }
  EXPECT_EQ(errors(), 1);
  EXPECT_EQ(Paths(*pickup), (std::vector<fs::path>{paths[0], paths[1], more[0]}));
  // The failed save left the old file whole, down to its header in the older form.
  EXPECT_EQ(ReadBytes(file), old);

  // The next save writes everything, in the current form.
  pickup->SavePickup();
  EXPECT_EQ(ReadBytes(file), PickupBytes({paths[0], paths[1], more[0]}));
}

}  // namespace
