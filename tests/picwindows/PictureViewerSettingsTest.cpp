/*
 * Checks how the picture viewer's settings travel between shared variables and a dictionary in the
 * application preference store. One table holds the keys, expected values and readers, and the
 * tests run it against the start-up, the quit and the registered steps. The variables are first
 * moved off their defaults, so that a value found afterwards can be traced to the step under test.
 * Table order counts, because the start-up may take only the first part of it.
 */
#include "picwindows/PicViewRegistration.h"
#include "picwindows/PictureViewerSettings.h"

#include "PicwindowsTestSupport.h"
#include "app/AppStepSlots.h"
#include "core/AppPref.h"
#include "core/Dictionary.h"

#include <functional>
#include <optional>
#include <vector>

namespace PicwindowsTest {
namespace {

namespace PVS = PictureViewerSettings;

// Serves twice: as the name under which the store holds the dictionary, and as a key inside that
// dictionary whose value true marks it.
const QString kPVTPref = QStringLiteral("Class:PVTPref");

// One setting: its key, its value before start-up is asked to replace it, the start-up default,
// a stored value unlike both, and its reader.
struct SettingCase {
  const char* key;
  Variant garbage;
  Variant byDefault;
  // For a switch this equals garbage, as only two values exist; the integer rows, such as TabSize
  // with 5, 0 and 1, tell a value read from one left alone.
  Variant stored;
  std::function<Variant()> value;
};

// In the order the start-up reads them and the quit writes them.
const std::vector<SettingCase>& Settings() {
  // Row position is part of the data: the version test counts rows from the top, so a new setting
  // goes in at its place in the reading order and those counts follow.
  static const std::vector<SettingCase> settings = {
      {"ShouldEnableEdit", false, true, false, [] { return Variant(PVS::ShouldEnableEdit.load()); }},
      {"ShouldEnableOverWriteExifPhoto", true, false, true, [] { return Variant(PVS::ShouldEnableOverWriteExifPhoto.load()); }},
      {"ShouldHidePanelWhenTabCountIs1", true, false, true, [] { return Variant(PVS::ShouldHidePanelWhenTabCountIs1.load()); }},
      {"ShouldModifyExif", true, false, true, [] { return Variant(PVS::ShouldModifyExif.load()); }},
      {"ShouldUseMultiThread", true, false, true, [] { return Variant(PVS::ShouldUseMultiThread.load()); }},
      {"ShouldUseTab", false, true, false, [] { return Variant(PVS::ShouldUseTab.load()); }},
      {"TabSize", int64_t{5}, int64_t{0}, int64_t{1}, [] { return Variant(PVS::TabSize.load()); }},
      // Stored values outside the preferences window's ranges are used as they are.
      {"MaxTabCountPerWindow", int64_t{1}, int64_t{20}, int64_t{500}, [] { return Variant(PVS::MaxTabCountPerWindow.load()); }},
      {"MaxUndoCount", int64_t{9}, int64_t{3}, int64_t{0}, [] { return Variant(PVS::MaxUndoCount.load()); }},
      {"DefaultWindowWidth", int64_t{1}, int64_t{720}, int64_t{900}, [] { return Variant(PVS::DefaultWindowWidth.load()); }},
      {"DefaultWindowHeight", int64_t{1}, int64_t{580}, int64_t{700}, [] { return Variant(PVS::DefaultWindowHeight.load()); }},
      {"ShouldUseToolbar", true, false, true, [] { return Variant(PVS::ShouldUseToolbar.load()); }},
      {"ShouldUseDefaultOpenAsPicture", true, false, true, [] { return Variant(PVS::ShouldUseDefaultOpenAsPicture.load()); }},
      {"ShouldShowGuide", true, false, true, [] { return Variant(PVS::ShouldShowGuide.load()); }},
  };
  return settings;
}

// Every setting away from its default, as a run may leave them.
void SetGarbage() {
  PVS::ShouldEnableEdit = false;
  PVS::ShouldEnableOverWriteExifPhoto = true;
  PVS::ShouldHidePanelWhenTabCountIs1 = true;
  PVS::ShouldModifyExif = true;
  PVS::ShouldUseMultiThread = true;
  PVS::ShouldUseTab = false;
  PVS::TabSize = 5;
  PVS::MaxTabCountPerWindow = 1;
  PVS::MaxUndoCount = 9;
  PVS::DefaultWindowWidth = 1;
  PVS::DefaultWindowHeight = 1;
  PVS::ShouldUseToolbar = true;
  PVS::ShouldUseDefaultOpenAsPicture = true;
  PVS::ShouldShowGuide = true;
}

class PictureViewerSettingsTest : public ModelFixture {
 protected:
  PictureViewerSettingsTest() { AppPref::InitAppPref(); }

  // Quit, the store written to its file, and a new run on that file.
  std::shared_ptr<Dictionary> StoredAfterRestart() {
    // The order matters: the settings go into the store before the store goes to its file, and the
    // store is dropped before it is loaded again, so the dictionary returned comes from the file
    // and not from memory.
    PVS::SavePictureViewerSettings();
    AppPref::SaveAppPref();
    AppPref::DiscardAppPref();
    AppPref::InitAppPref();
    return AppPref::AppPref_GetDict(kPVTPref);
  }

  // A dictionary as an earlier quit stores it, with every setting away from its default.
  static std::shared_ptr<Dictionary> Stored(std::optional<Variant> version, std::optional<Variant> compVersion) {
    auto d = Dictionary::Create();
    d->SetValue(kPVTPref, true);
    if (version) d->SetValue(QStringLiteral("Version"), *version);
    if (compVersion) d->SetValue(QStringLiteral("CompVersion"), *compVersion);
    for (const SettingCase& setting : Settings()) d->SetValue(QString::fromLatin1(setting.key), setting.stored);
    return d;
  }
};

// With nothing in the store, PrefDict stays null after start-up, and the quit has to build a whole
// dictionary with marker, versions and settings. The garbage proves that start-up assigns the
// defaults itself.
TEST_F(PictureViewerSettingsTest, WithoutAStoredDictionaryTheDefaultsHoldAndTheQuitStoresANewOne) {
  SetGarbage();
  PVS::InitPictureViewerSettings();

  for (const SettingCase& setting : Settings()) EXPECT_EQ(setting.value(), setting.byDefault) << setting.key;
  EXPECT_EQ(PVS::PrefDict, nullptr);
  EXPECT_EQ(Rows("PictureViewerSettings"), QStringList("PictureViewerSettings|PVTの初期設定読み込みが完了しました"));

  const std::shared_ptr<Dictionary> stored = StoredAfterRestart();
  ASSERT_TRUE(stored);
  QStringList expectedKeys = {kPVTPref, "Version", "CompVersion"};
  for (const SettingCase& setting : Settings()) expectedKeys << QString::fromLatin1(setting.key);
  EXPECT_EQ(Keys(*stored), expectedKeys);
  EXPECT_EQ(stored->Value(kPVTPref), Variant(true));
  // The kind is checked apart from the number because a dictionary kept from an earlier run gets a
  // floating-point version instead, as the quit test expects.
  EXPECT_EQ(stored->Value("Version").Kind(), VarKind::Int64);
  EXPECT_EQ(stored->Value("Version").ToInt64(), 102);
  EXPECT_EQ(stored->Value("CompVersion").Kind(), VarKind::Int64);
  EXPECT_EQ(stored->Value("CompVersion").ToInt64(), 100);
  for (const SettingCase& setting : Settings()) {
    const Variant value = stored->Value(QString::fromLatin1(setting.key));
    EXPECT_EQ(value.Kind(), setting.byDefault.Kind()) << setting.key;
    EXPECT_EQ(value, setting.byDefault) << setting.key;
  }
}

// How much of a stored dictionary the start-up takes, by its marker and versions.
TEST_F(PictureViewerSettingsTest, TheStoredVersionsDecideWhatIsRead) {
  struct Case {
    const char* name;
    std::shared_ptr<Dictionary> stored;
    const char* removedKey;  // nullptr: every key stored
    int read;                // settings taken, in reading order
    // True also when nothing is read: a refused dictionary still counts as a completed start-up,
    // with defaults.
    bool completed;
  };
  auto unmarked = Stored(int64_t{102}, int64_t{100});
  unmarked->Remove(kPVTPref);
  const std::vector<Case> cases = {
      {"version 102", Stored(int64_t{102}, int64_t{100}), nullptr, 14, true},
      {"version 102.0 from an earlier quit", Stored(102.0, int64_t{100}), nullptr, 14, true},
      {"version 101", Stored(int64_t{101}, int64_t{100}), nullptr, 11, true},
      {"version 100", Stored(int64_t{100}, int64_t{100}), nullptr, 9, true},
      {"version 99", Stored(int64_t{99}, int64_t{100}), nullptr, 0, true},
      {"compatibility 102", Stored(int64_t{102}, int64_t{102}), nullptr, 14, true},
      {"compatibility 103", Stored(int64_t{102}, int64_t{103}), nullptr, 0, true},
      {"no compatibility", Stored(int64_t{102}, std::nullopt), nullptr, 0, true},
      {"no version", Stored(std::nullopt, int64_t{100}), nullptr, 0, true},
      {"no marker", unmarked, nullptr, 0, true},
      {"version 102 without TabSize", Stored(int64_t{102}, int64_t{100}), "TabSize", 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // TabSize is the seventh row, so without it the six before it are read and the rest must fall
    // to their defaults.
    if (c.removedKey) c.stored->Remove(QString::fromLatin1(c.removedKey));
    AppPref::AppPref_SetDict(kPVTPref, c.stored);
    SetGarbage();
    log_.Take();

    PVS::InitPictureViewerSettings();

    for (int i = 0; i < int(Settings().size()); ++i) {
      const SettingCase& setting = Settings()[size_t(i)];
      // For version 100, index 8 (MaxUndoCount) must hold the stored 0 and index 9
      // (DefaultWindowWidth) the default 720, not the garbage 1.
      EXPECT_EQ(setting.value(), i < c.read ? setting.stored : setting.byDefault) << setting.key;
    }
    // A failure's row carries the exception's text after the words.
    const QStringList rows = log_.Take().filter(QStringLiteral("PictureViewerSettings|"));
    ASSERT_EQ(rows.size(), 1);
    if (c.completed)
      EXPECT_EQ(rows[0], QStringLiteral("PictureViewerSettings|PVTの初期設定読み込みが完了しました"));
    else
      EXPECT_TRUE(rows[0].startsWith(QStringLiteral("!PictureViewerSettings|PVTの初期設定読み込みに失敗しました: Exception:")))
          << rows[0].toStdString();
  }
}

// What the quit writes into the dictionary found at start-up.
TEST_F(PictureViewerSettingsTest, TheQuitWritesIntoTheDictionaryFoundAtStartUp) {
  struct Case {
    const char* name;
    std::optional<Variant> version;
    std::optional<Variant> compVersion;
    bool marked;
    // The kind tells the two paths apart: a kept dictionary gets a floating-point version, raised
    // from 100 to 102 but not lowered from 104, while a new one gets the integer 102.
    Variant savedVersion;
    std::optional<Variant> savedCompVersion;
    bool keepsOtherKeys;
  };
  const std::vector<Case> cases = {
      {"version 100", int64_t{100}, int64_t{100}, true, 102.0, int64_t{100}, true},
      {"a later version", int64_t{104}, int64_t{103}, true, 104.0, int64_t{103}, true},
      {"no compatibility", int64_t{102}, std::nullopt, true, 102.0, std::nullopt, true},
      {"no version", std::nullopt, int64_t{100}, true, int64_t{102}, int64_t{100}, false},
      {"no marker", int64_t{102}, int64_t{100}, false, int64_t{102}, int64_t{100}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = Stored(c.version, c.compVersion);
    if (!c.marked) d->Remove(kPVTPref);
    d->SetValue(QStringLiteral("Other"), QStringLiteral("kept"));
    AppPref::AppPref_SetDict(kPVTPref, d);
    PVS::InitPictureViewerSettings();
    // Comes after the start-up, which would overwrite it. The quit must write the present values,
    // so TabSize ends as 5 and not as the stored 1.
    SetGarbage();

    const std::shared_ptr<Dictionary> saved = StoredAfterRestart();

    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Value("Version").Kind(), c.savedVersion.Kind());
    EXPECT_EQ(saved->Value("Version"), c.savedVersion);
    EXPECT_EQ(saved->HasKey("CompVersion"), c.savedCompVersion.has_value());
    if (c.savedCompVersion) {
      EXPECT_EQ(saved->Value("CompVersion"), *c.savedCompVersion);
    }
    EXPECT_EQ(saved->HasKey("Other"), c.keepsOtherKeys);
    for (const SettingCase& setting : Settings())
      EXPECT_EQ(saved->Value(QString::fromLatin1(setting.key)), setting.garbage) << setting.key;
  }
}

// The start-up step is found by name but the save step by position, index 2, so reordering the
// save steps breaks this test even if both functions still work.
TEST_F(PictureViewerSettingsTest, TheRegistrationFillsTheShellsStartUpSlotAndTheThirdSaveRow) {
  PicViewRegistration::Register();

  const AppStepSlots::Step init = AppStepSlots::InitStep(QStringLiteral("InitPictureViewerSettings"));
  ASSERT_TRUE(init);
  SetGarbage();
  init();
  EXPECT_EQ(PVS::MaxUndoCount, 3);

  ASSERT_GE(AppStepSlots::SaveStepNames().size(), 3);
  const AppStepSlots::Step save = AppStepSlots::SaveStep(AppStepSlots::SaveStepNames()[2]);
  ASSERT_TRUE(save);
  save();
  const std::shared_ptr<Dictionary> stored = AppPref::AppPref_GetDict(kPVTPref);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Value("MaxUndoCount"), Variant(int64_t{3}));
}

}  // namespace
}  // namespace PicwindowsTest
