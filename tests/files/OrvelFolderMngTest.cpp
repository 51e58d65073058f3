/*
 * Checks how module-wide folder settings are defaulted, loaded and saved, and which folder class
 * the factory returns for a path. The settings are global state behind getters and setters, so the
 * fixtures remember the values they are about to change and put them back afterwards. A settings
 * test places a dictionary in the preference store, runs InitOrvelFolderMng and compares one
 * snapshot of all values. The factory tests build real files and a private desktop folder, then
 * compare type names, loader switches and listed names.
 */
#include "core/AppPref.h"
#include "core/Dictionary.h"
#include "core/ErrMng.h"
#include "files/FileTypeMng.h"
#include "files/OrvelComputerFolder.h"
#include "files/OrvelDesktopFolder.h"
#include "files/OrvelFolderLoader.h"
#include "files/OrvelFolderMng.h"
#include "FilesTestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using FilesTest::WriteText;

// The settings of the module, in the order of the preference dictionary.
struct Settings {
  int64_t pictSize;
  bool pict;
  bool fork;
  QString loaderType;
  bool gcd;
  int64_t minSize;
  int64_t maxThread;
  // Comparing whole snapshots means a test also fails when a setting it does not mention has
  // changed.
  bool operator==(const Settings&) const = default;
};

// The braces fill Settings by position. Swapping two getters of the same type, such as the two for
// pict and fork, would still compile and give a wrong snapshot.
Settings Current() {
  using namespace OrvelFolderMng;
  return {PICTResourcePreviewSize(), ShouldCreatePICTResouce(), ShouldCreateResourceForkAutomaticaly(), LoaderType(),
          LoadPreviewWithGCD(), LoadPreviewWithGCDMinSize(), LoadPreviewWithGCDMaxThread()};
}

void Set(const Settings& s) {
  using namespace OrvelFolderMng;
  SetPICTResourcePreviewSize(s.pictSize);
  SetShouldCreatePICTResouce(s.pict);
  SetShouldCreateResourceForkAutomaticaly(s.fork);
  SetLoaderType(s.loaderType);
  SetLoadPreviewWithGCD(s.gcd);
  SetLoadPreviewWithGCDMinSize(s.minSize);
  SetLoadPreviewWithGCDMaxThread(s.maxThread);
}

// GoogleTest finds this operator through the namespace of Settings and prints readable values when
// a comparison fails.
std::ostream& operator<<(std::ostream& out, const Settings& s) {
  return out << s.pictSize << ',' << s.pict << ',' << s.fork << ',' << s.loaderType.toStdString() << ',' << s.gcd << ','
             << s.minSize << ',' << s.maxThread;
}

// pict and fork are false here although a first run turns both on, so a test can tell that the
// init really set them.
const Settings kInitial{128, false, false, "", true, 32768, 8};

// A preference store of its own in a temporary settings folder; the settings start as on a
// first run and are put back afterwards.
class FolderMngSettingsTest : public FilesTest::FilesFixture {
 protected:
  void SetUp() override {
    // Must come before Set, or TearDown would put back kInitial instead of the values found.
    saved_ = Current();
    Set(kInitial);
    AppPref::InitAppPref();
  }
  void TearDown() override {
    AppPref::DiscardAppPref();
    Set(saved_);
  }
  // Replaces the whole dictionary, so a key left out of the entries is really missing when the
  // init reads it. "Class:OrvelFolder" is both the name of the dictionary and the marker key
  // inside it.
  void Store(const std::vector<std::pair<const char*, Variant>>& entries) {
    auto d = Dictionary::Create();
    for (const auto& [key, value] : entries) d->SetValue(QString::fromUtf8(key), value);
    AppPref::AppPref_SetDict(QStringLiteral("Class:OrvelFolder"), d);
  }

  // As a member it exists before SetUp opens the store and outlives TearDown, which discards it.
  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  Settings saved_{};
};

TEST_F(FolderMngSettingsTest, AFirstRunSetsTheThreeStoredOnlySettings) {
  OrvelFolderMng::InitOrvelFolderMng();
  // Only pict and fork differ from kInitial; with no dictionary stored, the other five values stay
  // as they were.
  EXPECT_EQ(Current(), (Settings{128, true, true, "", true, 32768, 8}));
}

TEST_F(FolderMngSettingsTest, AnAcceptedDictionaryFallsBackKeyByKey) {
  // Each value differs from the one expected below, so a setting that was not reset to its default
  // shows up.
  Set({64, false, false, "img", false, 1, 2});
  // The marker and a least version of 100 are enough for the dictionary to be accepted; the
  // setting keys are all missing.
  Store({{"Class:OrvelFolder", true}, {"Info:LeastVer", int64_t(100)}});
  OrvelFolderMng::InitOrvelFolderMng();
  // A missing minimum size becomes 32, not the 32768 that kInitial holds and a first run leaves
  // alone.
  EXPECT_EQ(Current(), (Settings{128, true, true, "", true, 32, 8})) << "a missing thread count is the default, 8";
}

TEST_F(FolderMngSettingsTest, ATooNewOrUnmarkedDictionaryIsIgnored) {
  const Settings held{64, false, false, "img", false, 1, 2};
  const struct {
    const char* name;
    std::vector<std::pair<const char*, Variant>> entries;
  } cases[] = {
      {"too new", {{"Class:OrvelFolder", true}, {"Info:LeastVer", int64_t(101)}, {"LoaderType", "file"}}},
      {"no least version", {{"Class:OrvelFolder", true}, {"LoaderType", "file"}}},
      {"no marker", {{"Info:LeastVer", int64_t(100)}, {"LoaderType", "file"}}},
  };
  // Each case starts again from the held values, because the init before it has switched pict and
  // fork on.
  for (const auto& c : cases) {
    Set(held);
    Store(c.entries);
    OrvelFolderMng::InitOrvelFolderMng();
    // "img" instead of the stored "file" proves that the dictionary was not read. pict and fork
    // still become true, as on a first run.
    EXPECT_EQ(Current(), (Settings{128, true, true, "img", false, 1, 2})) << c.name;
  }
}

TEST_F(FolderMngSettingsTest, SavingWritesTheTenKeysInOrderAndInitRestoresThem) {
  // pict is false, while an init without stored values makes it true, so getting false back proves
  // it was read. The minimum size of 0 checks that a stored zero is not taken for a missing value.
  const Settings chosen{256, false, true, "recursive", false, 0, 12};
  Set(chosen);
  OrvelFolderMng::SaveOrvelFolderMng();
  const auto d = AppPref::AppPref_GetDict(QStringLiteral("Class:OrvelFolder"));
  ASSERT_TRUE(d);
  QStringList keys;
  for (int64_t i = 0; i < d->Count(); ++i) keys << d->Key(i).ToString();
  // The list is compared in dictionary order, so a key added, dropped or moved when saving fails
  // here.
  EXPECT_EQ(keys, (QStringList{"Class:OrvelFolder", "Info:LeastVer", "Info:Version", "PICTResourcePreviewSize",
                               "ShouldCreatePICTResouce", "ShouldCreateResourceForkAutomaticaly", "LoaderType",
                               "LoadPreviewWithGCD", "LoadPreviewWithGCDMinSize", "LoadPreviewWithGCDMaxThread"}));
  EXPECT_TRUE(d->Value(QStringLiteral("Class:OrvelFolder")).ToBoolean());
  EXPECT_EQ(d->Value(QStringLiteral("Info:LeastVer")).ToInt64(), 100);
  EXPECT_EQ(d->Value(QStringLiteral("Info:Version")).ToInt64(), 100);

  // Through the preference file and back.
  AppPref::SaveAppPref();
  // Dropping the store in memory forces the next init to read the file just saved.
  AppPref::DiscardAppPref();
  AppPref::InitAppPref();
  // Overwrites the chosen values, so that the final comparison cannot pass on what was left in
  // memory.
  Set(kInitial);
  OrvelFolderMng::InitOrvelFolderMng();
  EXPECT_EQ(Current(), chosen);
}

class FolderFactoryTest : public FilesTest::FilesFixture {
 protected:
  void SetUp() override {
    ErrMng::SetSyslogSink([](int, const QString&) {});
    FileTypeMng::InstallImageFileTest();
    desktop_ = Work("Desk");
    fs::create_directories(desktop_);
    // The desktop is looked up through this file in the settings folder, so the test decides which
    // path counts as the desktop.
    WriteText(config_.Path() / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + desktop_.string() + "\"\n");
    savedType_ = OrvelFolderMng::LoaderType();
  }
  void TearDown() override {
    OrvelFolderMng::SetLoaderType(savedType_);
    ErrMng::SetSyslogSink(nullptr);
  }
  // A null folder becomes the text "null", so a failing case is reported instead of crashing the
  // test.
  static QString Kind(const std::shared_ptr<OrvelFolder>& folder) { return folder ? folder->FullTypeName() : "null"; }

  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir home_{"HOME"};
  fs::path desktop_;
  QString savedType_;
};

// An exact path or the same inode selects the special folders, and the extension ".pickup" in any
// case selects a pickup. Everything else, even a missing path, is a plain folder; the bare name
// "pickup" has no extension and is plain too.
TEST_F(FolderFactoryTest, TheKindFollowsTheItemsNameAndPath) {
  fs::create_directories(Work("plain"));
  fs::create_directory_symlink(desktop_, Work("desk link"));
  const struct {
    fs::path item;
    const char* kind;
  } cases[] = {
      {"/Volumes", "OrvelComputerFolder"},
      {"/Volumes/", "OrvelFolder"},  // the computer place is "/Volumes" exactly
      {desktop_, "OrvelDesktopFolder"},
      {desktop_ / "", "OrvelDesktopFolder"},
      {Work("desk link"), "OrvelDesktopFolder"},  // the same folder by its inode
      {Work("plain"), "OrvelFolder"},
      {Work("missing"), "OrvelFolder"},
      {Work("X.PICKUP"), "OrvelPickUpFolder"},  // missing, named like a pickup
      {Work("y.Pickup"), "OrvelPickUpFolder"},
      {Work("pickup"), "OrvelFolder"},
  };
  for (const auto& c : cases) EXPECT_EQ(Kind(OrvelFolderMng::NewOrvelFolder(c.item)), c.kind) << c.item;

  // An empty path still gives a folder object, one without an item, and not null.
  auto none = OrvelFolderMng::NewOrvelFolder({});
  EXPECT_EQ(Kind(none), "OrvelFolder");
  EXPECT_TRUE(none->TrueFolderItem().empty());
}

TEST_F(FolderFactoryTest, TheDesktopAndPlainFoldersKeepTheGivenSwitches) {
  auto loader = OrvelFolderLoader::CreateDefault();
  loader->IsRecursive = true;
  // The plain folder must hold the very loader object passed in; for the desktop only the switch
  // is compared.
  EXPECT_EQ(OrvelFolderMng::NewOrvelFolder(Work("x"), loader)->Loader(), loader);
  auto desktop = OrvelFolderMng::NewOrvelFolder(desktop_, loader);
  EXPECT_TRUE(desktop->Loader()->IsRecursive);
  // The recursive switch turns off following changes, for the desktop too.
  EXPECT_FALSE(desktop->UpdateOnChange());
}

TEST_F(FolderFactoryTest, TheMainViewListsAsTheLoaderTypeSays) {
  const fs::path dir = Work("dir");
  fs::create_directories(dir / "sub");
  FilesTest::WritePicture(dir / "a.jpg", 4, 4, Qt::red, "JPG");
  FilesTest::WritePicture(dir / "sub" / "b.png", 4, 4, Qt::red, "PNG");
  WriteText(dir / "c.txt", "c");
  WriteText(dir / ".dot.jpg", "d");
  // The dot file is listed only by "Invisible". "recursive" flattens the tree, giving a.jpg and
  // b.png without "sub" or the text file. An empty or unknown type lists the same as "default".
  const struct {
    const char* type;
    QStringList names;
    bool updates;
  } cases[] = {
      {"IMG", {"a.jpg"}, true},
      {"file", {"a.jpg", "c.txt"}, true},
      {"imgAndFolder", {"a.jpg", "sub"}, true},
      {"Invisible", {".dot.jpg", "a.jpg", "c.txt", "sub"}, true},
      {"recursive", {"a.jpg", "b.png"}, false},
      {"default", {"a.jpg", "c.txt", "sub"}, true},
      {"", {"a.jpg", "c.txt", "sub"}, true},
      {"banana", {"a.jpg", "c.txt", "sub"}, true},
  };
  for (const auto& c : cases) {
    OrvelFolderMng::SetLoaderType(c.type);
    auto folder = OrvelFolderMng::NewOrvelFolderForMainView(dir);
    QStringList names;
    // Contents are numbered from 1, so the loop runs up to and including Count.
    for (int64_t i = 1; i <= folder->Count(); ++i)
      names << QString::fromStdString(folder->GetContentsAtNum(i)->TrueFolderItem().filename().native());
    // Sorting here leaves only the set of names to compare, whatever order the folder lists them
    // in.
    names.sort();
    EXPECT_EQ(names, c.names) << c.type;
    EXPECT_EQ(folder->UpdateOnChange(), c.updates) << c.type;
  }
}

}  // namespace
