/*
 * A keyed settings document is taken through loading, prefix queries, saving and failure, with
 * files in a scratch folder. Each test makes a PrefMng, points it at a path with
 * InitWithFolderItem, changes it in memory and calls SavePref, then compares the bytes on disk.
 * Errors can surface as log rows, system-log entries, alerts or notices, and the fixture records
 * them all so that a test can tell which channel was used. Taking the rows also empties them, so
 * each check covers what happened since the previous one.
 */
#include "CoreTestSupport.h"
#include "SettingsTestSupport.h"
#include "core/DamagedFile.h"
#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/PrefMng.h"
#include "support/TestSupport.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using SettingsTest::DamagedCopies;
using SettingsTest::ReadBytes;
using SettingsTest::WriteBytes;
using TestSupport::Hex;

bool Has(const std::vector<std::pair<int, QString>>& entries, const QString& text) {
  for (const auto& entry : entries)
    if (entry.second == text) return true;
  return false;
}

class PrefMngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook counts quit requests for the tests that expect none, and each alert gets its answer
    // at once so that a failing save does not wait for a user.
    ErrMng::SetQuitHook([this](int) { ++quits_; });
    dialogs_->answerAlert = [](const AlertRequest&) { return AlertButton::Cancel; };  // Continue
  }
  // The hook holds this fixture's address, so it must go before the fixture does.
  void TearDown() override { ErrMng::SetQuitHook(nullptr); }

  fs::path File() const { return dir_.Path() / "test.pref"; }
  QStringList AlertTexts() {
    QStringList texts;
    for (const AlertRequest& request : dialogs_->alerts) texts << request.explanation;
    return texts;
  }

  TestSupport::ScopedTempDir dir_;
  TestSupport::SyslogCapture syslog_;
  TestSupport::ScopedDialogs dialogs_;
  SettingsTest::LoggedRows rows_;
  int quits_ = 0;
};

// A first start writes no settings file before its window shows (each write waits for the disk):
// the empty document is written whole by the first save.
TEST_F(PrefMngTest, AMissingFileIsAnEmptyDocumentWrittenByTheFirstSave) {
  PrefMng pm;
  EXPECT_FALSE(pm.InitWithFolderItem(File()));
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_EQ(rows_.Take(), (QStringList{"PrefM|test.prefは存在しません。最初の保存で作成します。"}));
  EXPECT_EQ(pm.GetPrefF(), File());
  EXPECT_EQ(pm.GetItemCount(QString()), 0);
  EXPECT_TRUE(dialogs_->alerts.empty());
  pm.SavePref();
  // Even an empty document has bytes, which is why a zero-length file can be treated as damaged
  // further down.
  EXPECT_EQ(ReadBytes(File()), Hex("06 00 00 00 84 03"));
}

TEST_F(PrefMngTest, WithoutFileItemReadsLogErrorsAndGiveNothing) {
  PrefMng pm;
  // True means that no document was set up; a missing or damaged file still returns false, because
  // the document is then usable and empty.
  EXPECT_TRUE(pm.InitWithFolderItem(fs::path()));
  EXPECT_EQ(rows_.Take(), (QStringList{"PrefM|ディレクトリが存在しません。初期化を中止します。"}));
  EXPECT_TRUE(pm.GetPref(QStringLiteral("a")).IsNil());
  const QString noDictionary = QStringLiteral("PrefMng:GetPref: Exception:NilObjectException;PrefMng has no dictionary");
  EXPECT_EQ(rows_.Take(), (QStringList{"!PrefM|" + noDictionary}));
  EXPECT_TRUE(Has(syslog_.Entries(), QStringLiteral("[err] sender=PrefM,msg=") + noDictionary));
  EXPECT_THROW(pm.GetPrefCount(QStringLiteral("a")), NilObjectException) << "the one operation that lets failures out";

  pm.SetPref(QStringLiteral("a"), Variant("b"));
  pm.SavePref();
  EXPECT_TRUE(dialogs_->alerts.empty());
  EXPECT_TRUE(fs::is_empty(dir_.Path()));
}

TEST_F(PrefMngTest, PrefixOperations) {
  PrefMng pm;
  pm.InitWithFolderItem(File());
  pm.SetPref(QStringLiteral("Class:FolderViewerMng"), Variant("fv"));
  pm.SetPref(QStringLiteral("AppPref:LastOpenVer"), Variant("512"));
  pm.SetPref(QStringLiteral("class:OrvelFolder"), Variant(int64_t{7}));
  pm.SetPref(QStringLiteral("AppPref:A:B"), Variant("deep"));
  pm.SetPref(QStringLiteral("AppPrefX:Y"), Variant("longer first field"));
  pm.SetPref(QStringLiteral("Class:PVTPref"), Variant("pvt"));

  struct Count {
    const char* prefix;
    int64_t items;
    int64_t prefs;
  };
  // Items are the keys that start with the prefix, in any case. The pref counts agree with keys
  // exactly one colon field deeper than the prefix, an empty prefix counting as one field and a
  // trailing colon as none: the empty prefix gives 5 of 6 because AppPref:A:B is too deep, AppPref
  // gives 2 because AppPrefX:Y also starts with it, and Class:PVT gives 0 because Class:PVTPref
  // has no further field.
  for (const Count& c : {Count{"", 6, 5}, Count{"class:", 3, 3}, Count{"CLASS", 3, 3}, Count{"AppPref", 3, 2},
                         Count{"AppPref:", 2, 1}, Count{"Class:PVT", 1, 0}, Count{"none", 0, 0}}) {
    EXPECT_EQ(pm.GetItemCount(QLatin1String(c.prefix)), c.items) << c.prefix;
    EXPECT_EQ(pm.GetPrefCount(QLatin1String(c.prefix)), c.prefs) << c.prefix;
  }

  // The index counts within the matching keys, in the order they were first set, and the value
  // comes back as text: 1 under Class: is class:OrvelFolder with the number 7. An index equal to
  // the count gives an empty string.
  EXPECT_EQ(pm.GetItemAtIndex(QStringLiteral("Class:"), 1), QStringLiteral("7"));
  EXPECT_EQ(pm.GetItemAtIndex(QStringLiteral("Class:"), 3), QString());
  EXPECT_EQ(pm.GetItemAtIndex(QString(), 1), QStringLiteral("512"));
  EXPECT_EQ(pm.GetItemAtIndex(QString(), 6), QString());
  EXPECT_EQ(pm.Ex_GetKeyWordAtIndex(2), QStringLiteral("class:OrvelFolder"));
  EXPECT_EQ(pm.Ex_GetKeyWordAtIndex(-1), QString());
  EXPECT_EQ(pm.Ex_GetKeyWordAtIndex(6), QString());
  EXPECT_EQ(pm.GetPref(QStringLiteral("CLASS:folderviewermng")).ToString(), QStringLiteral("fv"));

  pm.DelItem(QStringLiteral("class:pvt"));
  EXPECT_EQ(pm.GetItemCount(QStringLiteral("Class:")), 2) << "a prefix naming one component removes its longer names";
  // This is a plain prefix match, so AppPrefX:Y goes along with both AppPref: keys and only two
  // Class: keys remain. The empty prefix below matches everything and clears the document.
  pm.DelItem(QStringLiteral("AppPref"));
  EXPECT_EQ(pm.GetItemCount(QString()), 2);
  pm.DelItem(QString());
  EXPECT_EQ(pm.GetItemCount(QString()), 0);
  EXPECT_TRUE(rows_.Take().filter(QStringLiteral("!")).isEmpty()) << "no error on the way";
}

TEST_F(PrefMngTest, SetPrefIgnoresEmptyKeysAndStoresNilAsASpace) {
  PrefMng pm;
  pm.InitWithFolderItem(File());
  pm.SetPref(QString(), Variant("v"));
  EXPECT_EQ(pm.GetItemCount(QString()), 0);
  pm.SetPref(QStringLiteral("k"), Variant());
  EXPECT_EQ(pm.GetPref(QStringLiteral("k")), Variant(" "));

  auto d = Dictionary::Create();
  pm.SetPref(QStringLiteral("d"), Variant(d));
  rows_.Take();
  EXPECT_EQ(pm.GetItemAtIndex(QStringLiteral("d"), 0), QString()) << "a dictionary has no text form";
  const QStringList rows = rows_.Take();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].startsWith(QStringLiteral("!PrefM|PrefMng:GetItemAtIndex: Exception:TypeMismatchException;")))
      << rows[0].toStdString();
}

TEST_F(PrefMngTest, SavedValuesLoadIntoAFreshDocument) {
  {
    PrefMng pm;
    pm.InitWithFolderItem(File());
    pm.SetPref(QStringLiteral("A:Text"), Variant("テキスト"));
    pm.SetPref(QStringLiteral("A:Number"), Variant(int64_t{42}));
    pm.SavePref(false);
  }
  PrefMng again;
  EXPECT_FALSE(again.InitWithFolderItem(File()));
  EXPECT_EQ(again.GetPref(QStringLiteral("a:text")), Variant("テキスト"));
  EXPECT_EQ(again.GetPref(QStringLiteral("A:Number")).ToInt64(), 42);
  // Lookup ignores case, but the file keeps the spelling the key was set with.
  EXPECT_EQ(again.Ex_GetKeyWordAtIndex(0), QStringLiteral("A:Text"));
}

// However a settings file is damaged (cut short, of another kind, emptied, random bytes), it is
// one case: a copy is kept, the document starts empty and saves normally, and the file is noted
// for the one notice after start-up. No alert here, and none that recommends quitting.
TEST_F(PrefMngTest, UnreadableFilesAreKeptAsideNotedAndReplacedOnSave) {
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  QByteArray random(300, '\0');
  for (int i = 0; i < random.size(); ++i) random[i] = char((i * 7919 + 13) % 251);
  const Case cases[] = {
      {"cut short", Hex("20 00 00 00 84 03 0e 00 00 00 08 00")},  // a record longer than the data
      {"another kind", DictionaryServices::ArchiveAParm(Variant("not a dictionary"))},
      {"emptied", QByteArray()},
      {"random bytes", random},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_.Path() / (std::string(c.name) + ".pref");
    WriteBytes(file, c.bytes);
    // Notes outlive a PrefMng, so what earlier code left is taken away first and the single note
    // below belongs to this case.
    DamagedFile::TakeNotes();
    PrefMng pm;
    EXPECT_FALSE(pm.InitWithFolderItem(file));

    const std::vector<fs::path> copies = DamagedCopies(file);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadBytes(copies[0]), c.bytes);
    const std::vector<DamagedFile::Note> notes = DamagedFile::TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].file, file);
    EXPECT_EQ(notes[0].copy, copies[0]);
    EXPECT_TRUE(dialogs_->alerts.empty());
    EXPECT_EQ(quits_, 0);
    EXPECT_EQ(rows_.Take().filter(QStringLiteral("!PrefM|PrefMng:LoadPref: ")).size(), 1);
    EXPECT_EQ(ReadBytes(file), c.bytes) << "untouched until saved";

    EXPECT_EQ(pm.GetItemCount(QString()), 0);
    pm.SetPref(QStringLiteral("k"), Variant("v"));
    pm.SavePref();
    EXPECT_EQ(DictionaryServices::Dictionary_InitDictWithArchive(ReadBytes(file))->Value("k"), Variant("v"));
    // The save must replace the damaged file without touching the copy, which now holds the only
    // remaining original bytes.
    EXPECT_EQ(ReadBytes(copies[0]), c.bytes);
  }
}

TEST_F(PrefMngTest, FailedSavesLeaveTheOldFile) {
  PrefMng pm;
  pm.InitWithFolderItem(File());
  pm.SavePref();
  const QByteArray old = ReadBytes(File());
  // 200 bytes cannot fit under the 16-byte limit set below, while the 6-byte empty document did
  // not need it, so the save has to fail partway.
  pm.SetPref(QStringLiteral("k"), Variant(QByteArray(200, 'v')));
  rows_.Take();

  {
    SettingsTest::ScopedFileSizeLimit limit(16);
    pm.SavePref();
  }
  EXPECT_EQ(ReadBytes(File()), old);
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_TRUE(AlertTexts()[0].contains(QStringLiteral(" PrefMng:SavePref\rcannot write "))) << AlertTexts()[0].toStdString();
  // A partly written temporary would show up here as a second name.
  EXPECT_EQ(SettingsTest::Names(dir_.Path()), (std::vector<std::string>{"test.pref"}));

  {
    SettingsTest::ScopedNoFreeDescriptor noDescriptor;
    pm.SavePref();
  }
  EXPECT_EQ(ReadBytes(File()), old);
  EXPECT_EQ(dialogs_->alerts.size(), 1u) << "not fatal";
  const QStringList rows = rows_.Take();
  // Both saves failed since the rows were last taken, yet there is one row: the failure shown as
  // an alert adds none, and the one from the missing descriptor is only logged.
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].startsWith(QStringLiteral("!PrefM|PrefMng:SavePref: cannot write test.pref: "))) << rows[0].toStdString();
  // Seven characters, !PrefM|, are cut off to get the bare message that the system log carries.
  EXPECT_TRUE(Has(syslog_.Entries(), QStringLiteral("[err] sender=PrefM,msg=") + rows[0].mid(7)));
}

TEST_F(PrefMngTest, AFolderThatRefusesWritesIsToldOncePerRunWithoutWaiting) {
  TestSupport::ScopedTmpfs volume;
  if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
  const fs::path file = volume.Path() / "test.pref";
  PrefMng pm;
  pm.InitWithFolderItem(file);
  pm.SavePref();
  const QByteArray old = ReadBytes(file);
  ASSERT_TRUE(volume.MakeReadOnly());

  pm.SetPref(QStringLiteral("k"), Variant("v"));
  pm.SavePref();
  pm.SavePref();
  // A second document on the same file shows that the notice is held back for the run and not per
  // PrefMng: three failed saves give one notice.
  PrefMng second;
  second.InitWithFolderItem(file);
  second.SavePref();

  EXPECT_EQ(ReadBytes(file), old);
  EXPECT_TRUE(dialogs_->alerts.empty()) << "no alert that waits";
  ASSERT_EQ(dialogs_->notices.size(), 1u);
  EXPECT_EQ(dialogs_->notices[0].message,
            QStringLiteral("保存に失敗しました\rフォルダ「") + QString::fromStdString(volume.Path().string()) +
                QStringLiteral("」はロックされているか、書き込むための十分なアクセス権がありません。"));
  EXPECT_EQ(quits_, 0);
}

}  // namespace
