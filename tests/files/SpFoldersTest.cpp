/*
 * Runs SpFolders against temporary HOME and XDG directories and checks the paths it answers, the
 * folders it makes and the failures it reports. Two trees are involved: pickups, search, toolbar
 * and favourites lie inside the settings folder, while themes and toolbar scripts lie inside a
 * separate data folder. When a parent cannot be had, its children fail too, by an exception, an
 * empty path or a folder without an item. Some answers are kept between calls, so the fixture
 * discards the caches before and after each test.
 */
#include "core/CoreTestSupport.h"
#include "core/DamagedFile.h"
#include "core/ErrMng.h"
#include "core/TextFileIO.h"
#include "core/Exceptions.h"
#include "files/OrvelFolder.h"
#include "files/OrvelPickUpFolder.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "FilesTestSupport.h"
#include "support/ScriptedDialogs.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using FilesTest::ScopedEnv;
using FilesTest::WriteText;

mode_t Mode(const fs::path& path) {
  // Zeroed first, so a path that cannot be read gives mode 0 and fails the comparison with 0700.
  // lstat looks at the entry itself, so a link in the folder's place would show its own mode.
  struct stat st {};
  ::lstat(path.c_str(), &st);
  // Drops the file type bits: a folder's 040700 becomes 0700. The set-id and sticky bits stay in,
  // so an unexpected one fails the comparison as well.
  return st.st_mode & 07777;
}

fs::path Encoded(const QString& name) { return fs::path(QFile::encodeName(name).toStdString()); }

// HOME and every XDG folder point into temporary folders; alerts are scripted and a Quit
// answer is recorded instead of ending the run.
class SpFoldersTest : public FilesTest::FilesFixture {
 protected:
  // The temporary folders are members, so the environment already points at them here. Discarding
  // the caches afterwards keeps a path or folder object of an earlier test from being answered.
  void SetUp() override {
    ErrMng::SetSyslogSink([](int, const QString&) {});
    ErrMng::SetQuitHook([this](int) { ++quits_; });
    SpFolders::DiscardCaches();
  }
  void TearDown() override {
    SpFolders::DiscardCaches();
    // The hook captures this fixture, so it has to be gone before the fixture is destroyed.
    ErrMng::SetQuitHook(nullptr);
    ErrMng::SetSyslogSink(nullptr);
  }
  // Points an environment variable below a plain file, where no folder can ever be made.
  std::unique_ptr<ScopedEnv> Unusable(const char* name) {
    // Making a folder below a plain file fails for root too, which taking away permissions would
    // not ensure. The caller holds the returned object for as long as the variable is to stay
    // changed.
    WriteText(Work("plain"), "x");
    return std::make_unique<ScopedEnv>(name, QByteArray::fromStdString((Work("plain") / "sub").native()));
  }
  fs::path Pref() const { return config_.Path() / "com.vantelo.orvel5"; }

  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir home_{"HOME"};
  TestSupport::ScopedDialogs dialogs_;
  int quits_ = 0;
};

TEST_F(SpFoldersTest, TheSettingsFolderAndItsChildrenAreMadeOnTheirCalls) {
  EXPECT_EQ(SpFolders::AppPrefFolder(), Pref());
  EXPECT_EQ(Mode(Pref()), 0700u);
  EXPECT_EQ(SpFolders::AppPrefFile(), Pref() / "orvel5.pref");
  EXPECT_FALSE(fs::exists(Pref() / "orvel5.pref")) << "the preference store writes the file";

  // Looked at before the call, so the folder found afterwards is known to come from Pickups() and
  // not from AppPrefFolder() above.
  EXPECT_FALSE(fs::exists(Pref() / Encoded(MC::WorkingPickup())));
  EXPECT_EQ(SpFolders::Pickups(), Pref() / "作業中のピックアップ");
  EXPECT_TRUE(fs::is_directory(Pref() / "作業中のピックアップ"));
  EXPECT_EQ(SpFolders::Search(), Pref() / "Search");
  EXPECT_TRUE(fs::is_directory(Pref() / "Search"));
  EXPECT_FALSE(fs::exists(Pref() / "FolderViewerToolBar"));
  EXPECT_EQ(SpFolders::ToolBar()->TrueFolderItem(), Pref() / "FolderViewerToolBar");
  EXPECT_TRUE(fs::is_directory(Pref() / "FolderViewerToolBar"));

  // Deleted while the program runs: the next call makes it again.
  fs::remove_all(Pref());
  // The parent is gone as well, so this one call has to make both levels, and the settings folder
  // must be private again.
  EXPECT_EQ(SpFolders::Pickups(), Pref() / "作業中のピックアップ");
  EXPECT_TRUE(fs::is_directory(Pref() / "作業中のピックアップ"));
  EXPECT_EQ(Mode(Pref()), 0700u);
  EXPECT_TRUE(dialogs_->alerts.empty());
}

// Only the config place is unusable here. The children follow whatever parent was found, so
// Pickups() lands inside the fallback.
TEST_F(SpFoldersTest, AConfigFolderThatCannotBeMadeFallsBackToThePrivateTemporaryFolder) {
  auto config = Unusable("XDG_CONFIG_HOME");
  const fs::path fallback = runtime_.Path() / "orvel" / "orvel5tmpSettings";
  EXPECT_EQ(SpFolders::AppPrefFolder(), fallback);
  EXPECT_EQ(Mode(fallback), 0700u);
  EXPECT_EQ(SpFolders::Pickups(), fallback / "作業中のピックアップ");
  EXPECT_TRUE(dialogs_->alerts.empty()) << "no message for the fallback";
}

// Config and cache are both unusable, which leaves the runtime folder as the remaining candidate.
// With its name taken by a link there is nothing left, hence the empty path and the single alert.
TEST_F(SpFoldersTest, AFallbackNameTakenByALinkIsRefused) {
  auto config = Unusable("XDG_CONFIG_HOME");
  auto cache = Unusable("XDG_CACHE_HOME");
  fs::create_directories(runtime_.Path() / "orvel");
  ::chmod((runtime_.Path() / "orvel").c_str(), 0700);
  fs::create_directory(Work("elsewhere"));
  // The link leads to a real folder, so a check that follows links would accept it. The parent has
  // mode 0700, so the refusal comes from the link and not from an open parent.
  fs::create_directory_symlink(Work("elsewhere"), runtime_.Path() / "orvel" / "orvel5tmpSettings");
  dialogs_->answerAlert = [](const AlertRequest&) { return AlertButton::Cancel; };  // Continue
  EXPECT_EQ(SpFolders::AppPrefFolder(), fs::path());
  EXPECT_EQ(dialogs_->alerts.size(), 1u);
}

TEST_F(SpFoldersTest, WithNoSettingsFolderAtAllOneAlertAndNil) {
  auto config = Unusable("XDG_CONFIG_HOME");
  auto runtime = Unusable("XDG_RUNTIME_DIR");
  auto cache = Unusable("XDG_CACHE_HOME");
  dialogs_->answerAlert = [](const AlertRequest&) { return AlertButton::Cancel; };  // Continue

  EXPECT_EQ(SpFolders::AppPrefFolder(), fs::path());
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_TRUE(dialogs_->alerts[0].explanation.endsWith(MC::Msg_SpFolder_FailToSave()));
  // Continue was answered, so the quit hook must not have run.
  EXPECT_EQ(quits_, 0);

  EXPECT_THROW(SpFolders::AppPrefFile(), NilObjectException);
  EXPECT_THROW(SpFolders::Pickups(), NilObjectException);
  EXPECT_THROW(SpFolders::Search(), NilObjectException);
  EXPECT_THROW(SpFolders::Favorite(), NilObjectException);
  // The toolbar gets a folder without item, and it is not kept.
  auto toolBar = SpFolders::ToolBar();
  EXPECT_TRUE(toolBar->TrueFolderItem().empty());
  // The first folder is still held by toolBar, so a new one cannot get the same address: different
  // pointers prove that a second object was made.
  EXPECT_NE(SpFolders::ToolBar(), toolBar);
}

TEST_F(SpFoldersTest, TheToolbarFolderIsKeptAndRefreshedAtEachCall) {
  auto toolBar = SpFolders::ToolBar();
  ASSERT_EQ(toolBar->Count(), 0);
  EXPECT_FALSE(toolBar->Updater());
  WriteText(Pref() / "FolderViewerToolBar" / "item", "x");
  // A time far ahead makes the folder differ from what was seen at loading, even if the write
  // above fell into the same clock step.
  FilesTest::SetMTime(Pref() / "FolderViewerToolBar", 4000000000, 0);
  EXPECT_EQ(SpFolders::ToolBar(), toolBar);
  EXPECT_TRUE(toolBar->Updater()) << "the change was seen and a reload started";
}

TEST_F(SpFoldersTest, TheFavoritesAreOnePickupForTheRun) {
  auto favorite = SpFolders::Favorite();
  ASSERT_TRUE(favorite);
  const fs::path file = Pref() / "お気に入り.pickup";
  EXPECT_EQ(favorite->TrueFolderItem(), file);
  // With the file gone, the same object can come back only from what SpFolders keeps, not from a
  // new reading.
  fs::remove(file);
  EXPECT_EQ(SpFolders::Favorite(), favorite) << "kept after its file was deleted";
}

// Favourites that do not read as a pickup, or were emptied, are kept aside once, noted for the
// user, and start over empty and working.
TEST_F(SpFoldersTest, DamagedFavoritesAreKeptAsideAndStartOverEmpty) {
  const fs::path file = Pref() / "お気に入り.pickup";
  const QByteArray cut = QByteArrayLiteral("!Format=[Dic]\n") + QByteArray::fromHex("400000008403");
  const QByteArray random = QByteArray::fromHex("9f3a00ff17c2e4b05d6e88010203ab");
  // Four kinds of content: the format line with bytes after it, bytes without that line, the line
  // followed by plain text, and an empty file.
  for (const QByteArray& bytes : {cut, random, QByteArrayLiteral("!Format=[Dic]\nhello"), QByteArray()}) {
    SCOPED_TRACE(bytes.toHex().toStdString());
    // Without this, the favourites kept from the previous round would be answered and the new
    // bytes never read.
    SpFolders::DiscardCaches();
    // Also makes the folder in the first round, since the directory iterator below throws on a
    // missing one.
    ASSERT_EQ(SpFolders::AppPrefFolder(), Pref());
    for (const auto& entry : fs::directory_iterator(Pref())) fs::remove_all(entry.path());
    WriteText(file, bytes.toStdString());
    // Takes away notes left from before, so that the one counted below belongs to this round.
    DamagedFile::TakeNotes();

    auto favorite = SpFolders::Favorite();
    ASSERT_TRUE(favorite);
    EXPECT_TRUE(favorite->IsInited());
    const std::vector<DamagedFile::Note> notes = DamagedFile::TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].file, file);
    EXPECT_EQ(TextFileIO::ReadAll(notes[0].copy), bytes);
    // rfind from position 0 can match only at the start, so this counts the names that begin with
    // the file's own name plus ".damaged-".
    int copies = 0;
    for (const auto& entry : fs::directory_iterator(Pref()))
      copies += entry.path().filename().native().rfind(file.filename().native() + ".damaged-", 0) == 0;
    EXPECT_EQ(copies, 1) << "set aside once";

    WriteText(Work("a.jpg"), "a");
    // An empty start is not enough: the new favourites must also take an item.
    EXPECT_EQ(favorite->MoveFInto({Work("a.jpg")}), 0);
    EXPECT_EQ(favorite->Count(), 1);
  }
}

TEST_F(SpFoldersTest, HomeFolderIsTheHomeOrTheRoot) {
  EXPECT_EQ(SpFolders::HomeFolder(), home_.Path());
  // The caches are not discarded here, so the changed HOME has to be noticed by the call itself.
  ScopedEnv missing("HOME", QByteArray::fromStdString(Work("gone").native()));
  EXPECT_EQ(SpFolders::HomeFolder(), fs::path("/"));
}

TEST_F(SpFoldersTest, TheDataFolderIsCopiedOnceFromTheShippedOne) {
  const fs::path shipped = Work("OrvelLibrary");
  fs::create_directories(shipped / "Theme");
  WriteText(shipped / "Theme" / "dark.theme", "dark");
  // The target is relative. Copied as a link it still reads "Theme" and so leads to the copy's own
  // folder, not back to the shipped one.
  fs::create_directory_symlink("Theme", shipped / "Styles");
  ScopedEnv dataDir("ORVEL_DATA_DIR", QByteArray::fromStdString(shipped.native()));

  const fs::path data = dataHome_.Path() / "orvel" / "OrvelLibrary";
  EXPECT_EQ(SpFolders::AppDataFolder(), data);
  EXPECT_TRUE(fs::is_regular_file(data / "Theme" / "dark.theme"));
  EXPECT_TRUE(fs::is_symlink(data / "Styles")) << "links are copied as links";
  EXPECT_EQ(fs::read_symlink(data / "Styles"), fs::path("Theme"));
  // Nothing else is left beside it (no half copy under a temporary name).
  EXPECT_EQ(std::distance(fs::directory_iterator(data.parent_path()), fs::directory_iterator()), 1);

  // Copied once: later changes of the shipped folder and the user's own are left alone.
  WriteText(shipped / "new.txt", "n");
  // One change on each side: a file added to the shipped folder must not arrive, and one the user
  // deleted must not come back.
  fs::remove(data / "Theme" / "dark.theme");
  EXPECT_EQ(SpFolders::Theme(), data / "Theme");
  EXPECT_FALSE(fs::exists(data / "new.txt"));
  EXPECT_FALSE(fs::exists(data / "Theme" / "dark.theme"));
  // The shipped folder had no such entry, so this one is made by the call and not by the copy.
  EXPECT_EQ(SpFolders::ToolBarScripts(), data / "ToolBarItems");
  EXPECT_TRUE(fs::is_directory(data / "ToolBarItems"));
}

TEST_F(SpFoldersTest, WithoutShippedDataTheFolderStartsEmptyAndWithoutADataHomeItIsNil) {
  ScopedEnv dataDir("ORVEL_DATA_DIR", QByteArray::fromStdString(Work("no such folder").native()));
  const fs::path data = dataHome_.Path() / "orvel" / "OrvelLibrary";
  EXPECT_EQ(SpFolders::Theme(), data / "Theme");
  EXPECT_TRUE(fs::is_directory(data / "Theme"));

  // The data folder was found a moment ago, yet the answer turns empty: an earlier success does
  // not hide a data home that has become unusable.
  auto dataHome = Unusable("XDG_DATA_HOME");
  EXPECT_EQ(SpFolders::AppDataFolder(), fs::path());
  EXPECT_EQ(SpFolders::Theme(), fs::path());
  EXPECT_EQ(SpFolders::ToolBarScripts(), fs::path());
}

// Needs no fixture, as the cases are only path texts. The answer is the path cut after the
// component ending in ".app", in its own spelling: "/opt/ORVEL.APP/bin/orvel" gives
// "/opt/ORVEL.APP".
TEST(SpFoldersPackageTest, TheEnclosingAppFolderInAnyCase) {
  const struct {
    const char* executable;
    const char* package;
  } cases[] = {
      {"/Applications/Orvel.app/Contents/MacOS/orvel", "/Applications/Orvel.app"},
      {"/opt/ORVEL.APP/bin/orvel", "/opt/ORVEL.APP"},
      {"/opt/tool.app", "/opt/tool.app"},  // the executable itself counts
      {"/usr/bin/orvel", ""},
      {"/orvel", ""},
      {"/a/app/orvel", ""},  // "app" without the dot
  };
  for (const auto& c : cases) EXPECT_EQ(SpFolders::AppPackage(c.executable), fs::path(c.package)) << c.executable;
  EXPECT_EQ(SpFolders::AppPackage(), fs::path()) << "the test binary lies in no .app folder";
}

}  // namespace
