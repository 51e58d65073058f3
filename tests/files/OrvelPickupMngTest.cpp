/*
 * Runs the start-up clean-up of old pickups and checks what it would open, ask, remove and log. A
 * typical test stores preferences, creates items with invented ages and calls InitOrvelPickupMng,
 * which loads the settings and then goes on to the clean-up, so the store and the items have to be
 * ready before that call. The fixture replaces the clock, the creation dates, the folder opener
 * and the file operations. The last two write into one shared trail, which lets a test compare the
 * order of effects as well as their content.
 */
#include "core/AppPref.h"
#include "core/CoreTestSupport.h"
#include "core/Dictionary.h"
#include "core/ErrMng.h"
#include "files/OrvelFolder.h"
#include "files/OrvelPickupMng.h"
#include "files/OrvelViewersMng.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "support/FakeFileServices.h"
#include "support/LoggedRows.h"
#include "FilesTestSupport.h"
#include "support/ScriptedDialogs.h"

#include <QDateTime>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>

namespace {

namespace fs = std::filesystem;
using FilesTest::WriteText;

// Seconds, like kDay. Both are whole numbers a double holds exactly, so the age limit is sharp:
// seven days before kNow is 1'799'395'200 with no rounding.
constexpr double kNow = 1'800'000'000;
constexpr double kDay = 86400;

// A settings folder and a preference store of their own, scripted alerts, and recording stand-
// ins for the viewers and the file operations. Creation dates come from a table by name.
// The file operations, written down in the trail instead of done.
class TrailFileOps : public FolderFileOpsService {
 public:
  // Keeps a reference to the fixture's list, so the service must be uninstalled before that list
  // is destroyed.
  explicit TrailFileOps(QStringList& trail) : trail_(trail) {}
  bool IsAvailable() const override { return true; }
  // One call gives one row however many items it carries, such as "trash a.pickup b.pickup", while
  // DeleteFolder adds a row per item. The trail therefore shows whether items went in a batch or
  // singly.
  int MoveFilesToTrash(const std::vector<Path>& items) override {
    QString line = "trash";
    for (const auto& item : items) line += " " + QString::fromStdString(item.filename().native());
    trail_ << line;
    return 0;
  }
  int DeleteFolder(const Path& item, bool stop) override {
    // The flag is written as a number, so false ends the row with 0.
    trail_ << QStringLiteral("delete %1 %2").arg(QString::fromStdString(item.filename().native())).arg(stop);
    return 0;
  }

 private:
  QStringList& trail_;
};

class PickupMngTest : public FilesTest::FilesFixture {
 protected:
  void SetUp() override {
    ErrMng::SetSyslogSink([](int, const QString&) {});
    AppPref::InitAppPref();
    saved_ = {OrvelPickupMng::AutoSavingTerms(), OrvelPickupMng::OldPickupRemovingMethod(),
              OrvelPickupMng::IsEnablePickupItemDragging()};
    pickups_ = SpFolders::Pickups();
    OrvelPickupMng::SetNowSource([] { return kNow; });
    OrvelPickupMng::SetCreationDateReader([this](const fs::path& item) -> std::optional<double> {
      const auto found = created_.find(item.filename().native());
      // An item missing from the table counts as made right now, so its age is 0 and it cannot
      // expire by accident. The lookup uses the bare file name, without the folder.
      if (found == created_.end()) return kNow;
      return found->second;
    });
    opener_ = TestSupport::InstallOpenFolderItem([this](const fs::path& item) {
      trail_ << "open " + QString::fromStdString(item.native());
      return OrvelViewersMng::OpenResult::Handled;
    });
    fileOps_ = FolderFileOpsService::Install(std::make_shared<TrailFileOps>(trail_));
  }
  void TearDown() override {
    fileOps_.End();
    opener_.End();
    OrvelPickupMng::SetNowSource(nullptr);
    OrvelPickupMng::SetCreationDateReader(nullptr);
    OrvelPickupMng::SetAutoSavingTerms(std::get<0>(saved_));
    OrvelPickupMng::SetOldPickupRemovingMethod(std::get<1>(saved_));
    OrvelPickupMng::SetIsEnablePickupItemDragging(std::get<2>(saved_));
    AppPref::DiscardAppPref();
    ErrMng::SetSyslogSink(nullptr);
  }
  // Replaces the stored dictionary with exactly these entries, which lets a test leave out a key
  // or the class marker.
  void Store(const std::vector<std::pair<const char*, Variant>>& entries) {
    auto d = Dictionary::Create();
    for (const auto& [key, value] : entries) d->SetValue(QString::fromUtf8(key), value);
    AppPref::AppPref_SetDict(QStringLiteral("Class:OrvelPickupMng"), d);
  }
  // A complete, acceptable dictionary with a term of 7 days, in which only the removal method
  // varies.
  void StoreMethod(int64_t method) {
    Store({{"Class:OrvelPickupMng", true}, {"Info:LeastVer", int64_t(100)}, {"AutoSavingTerms", int64_t(7)},
           {"OldPickupRemovingMethod", method}, {"IsEnablePickupItemDragging", false}});
  }
  // A pickup file created days ago.
  void Pickup(const std::string& name, double daysAgo) {
    WriteText(pickups_ / name, "!Format=[Dic]\n");
    // Only the table knows this age; the file's own dates stay as they are. Fractions work too:
    // 7.5 days is 648000 seconds before kNow.
    created_[name] = kNow - daysAgo * kDay;
  }

  // Members are built before SetUp runs, so XDG_CONFIG_HOME already points to the temporary folder
  // when InitAppPref is called.
  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::ScopedDialogs dialogs_;
  // Declared before the two service scopes and so destroyed after them, as both write into it.
  QStringList trail_;
  ServiceScope fileOps_;
  ServiceScope opener_;
  std::map<std::string, double> created_;
  fs::path pickups_;
  // Term, removal method, dragging flag: the order must match the std::get indices in TearDown.
  std::tuple<int64_t, int64_t, bool> saved_;
};

TEST_F(PickupMngTest, SavingWritesTheSixKeysInOrderAndInitReadsThemBack) {
  OrvelPickupMng::SetAutoSavingTerms(3);
  OrvelPickupMng::SetOldPickupRemovingMethod(2);
  OrvelPickupMng::SetIsEnablePickupItemDragging(true);
  OrvelPickupMng::SaveOrvelPickupMng();
  const auto d = AppPref::AppPref_GetDict(QStringLiteral("Class:OrvelPickupMng"));
  ASSERT_TRUE(d);
  QStringList keys;
  // Walks the dictionary by index rather than by key, so a changed order fails as well as a
  // changed value.
  for (int64_t i = 0; i < d->Count(); ++i) keys << d->Key(i).ToString() + "=" + d->ValueAt(i).ToString();
  EXPECT_EQ(keys, (QStringList{"Class:OrvelPickupMng=True", "Info:LeastVer=100", "Info:Version=100", "AutoSavingTerms=3",
                               "OldPickupRemovingMethod=2", "IsEnablePickupItemDragging=True"}));

  // Moved away from the saved values first, so the 3 and the true below can only come from the
  // stored dictionary.
  OrvelPickupMng::SetAutoSavingTerms(30);
  OrvelPickupMng::SetIsEnablePickupItemDragging(false);
  OrvelPickupMng::InitOrvelPickupMng();
  EXPECT_EQ(OrvelPickupMng::AutoSavingTerms(), 3);
  EXPECT_EQ(OrvelPickupMng::OldPickupRemovingMethod(), 2);
  EXPECT_TRUE(OrvelPickupMng::IsEnablePickupItemDragging());
}

TEST_F(PickupMngTest, AMissingOrForeignDictionaryKeepsTheDefaults) {
  const struct {
    const char* name;
    std::vector<std::pair<const char*, Variant>> entries;
  } cases[] = {
      {"first start", {}},
      {"too new", {{"Class:OrvelPickupMng", true}, {"Info:LeastVer", int64_t(101)}, {"AutoSavingTerms", int64_t(1)},
                   {"OldPickupRemovingMethod", int64_t(3)}, {"IsEnablePickupItemDragging", false}}},
      {"no marker", {{"Info:LeastVer", int64_t(100)}, {"AutoSavingTerms", int64_t(1)},
                     {"OldPickupRemovingMethod", int64_t(3)}, {"IsEnablePickupItemDragging", false}}},
  };
  for (const auto& c : cases) {
    // Empty entries stand for having no dictionary at all, not for storing an empty one.
    if (c.entries.empty()) {
      AppPref::DiscardAppPref();
      AppPref::InitAppPref();
    } else {
      Store(c.entries);
    }
    // The term and the method match what the refused dictionaries hold, so getting 7 and 0 shows
    // that neither the old nor the stored values survive. The flag is the opposite of the stored
    // false, so it would change if the dictionary were read.
    OrvelPickupMng::SetAutoSavingTerms(1);
    OrvelPickupMng::SetOldPickupRemovingMethod(3);
    OrvelPickupMng::SetIsEnablePickupItemDragging(true);
    OrvelPickupMng::InitOrvelPickupMng();
    EXPECT_EQ(OrvelPickupMng::AutoSavingTerms(), 7) << c.name;
    EXPECT_EQ(OrvelPickupMng::OldPickupRemovingMethod(), 0) << c.name;
    EXPECT_TRUE(OrvelPickupMng::IsEnablePickupItemDragging()) << c.name << ": the dragging flag is kept";
  }
}

TEST_F(PickupMngTest, AnAcceptedDictionaryLackingAKeyIsLoggedWithoutADialog) {
  Pickup("a.pickup", 30);
  // The marker and the version are accepted, but the term and the dragging flag are absent. Method
  // 2 removes without asking, so a clean-up that still ran would leave a row for the 30-day-old
  // file.
  Store({{"Class:OrvelPickupMng", true}, {"Info:LeastVer", int64_t(100)}, {"OldPickupRemovingMethod", int64_t(2)}});
  TestSupport::LoggedRows log;
  OrvelPickupMng::InitOrvelPickupMng();
  EXPECT_TRUE(log.Take().contains("!OrvelPickupMng|Exception:KeyNotFoundException;"));
  EXPECT_TRUE(dialogs_->alerts.empty());
  EXPECT_TRUE(trail_.isEmpty()) << "the clean-up does not run";
}

TEST_F(PickupMngTest, MethodZeroShowsTheFolderAsksAndDeletesOnTheActionButton) {
  Pickup("a.pickup", 8);
  Pickup("b.pickup", 30);
  Pickup("c.pickup", 6);  // still within its 7 days
  WriteText(pickups_ / "old.txt", "t");
  created_["old.txt"] = kNow - 30 * kDay;

  // With nothing stored the defaults apply: 7 days and method 0. Of the four files, a.pickup (8
  // days) and b.pickup (30) are due, c.pickup is too young, and old.txt has the wrong extension
  // despite its age.
  dialogs_->alertAnswers = {AlertButton::Action};
  OrvelPickupMng::InitOrvelPickupMng();
  EXPECT_EQ(trail_, (QStringList{"open " + QString::fromStdString(pickups_.native()), "delete a.pickup 0",
                                 "delete b.pickup 0"}));
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  const AlertRequest& alert = dialogs_->alerts[0];
  EXPECT_EQ(alert.message, MC::Msg_PickupMng_DelOld());
  // Each name ends with a carriage return, and wide spaces as broad as the label line up the
  // second name under the first.
  EXPECT_EQ(alert.explanation, QStringLiteral("対象項目：a.pickup\r　　　　　b.pickup\r") + MC::Msg_PickupMng_ReserveWarn());
  EXPECT_EQ(alert.actionCaption, QStringLiteral("削除"));
  EXPECT_EQ(alert.cancelCaption, QStringLiteral("保留"));
  EXPECT_TRUE(alert.destructive) << "keeping them is the default";
  EXPECT_EQ(alert.iconIndex, 2);

  // Cancel, the default button, keeps everything.
  trail_.clear();
  OrvelPickupMng::InitOrvelPickupMng();
  EXPECT_EQ(trail_, QStringList{"open " + QString::fromStdString(pickups_.native())});
}

TEST_F(PickupMngTest, MethodOneAsksAboutTheTrashButStillSaysDelete) {
  StoreMethod(1);
  Pickup("a.pickup", 8);
  Pickup("b.pickup", 9);
  dialogs_->alertAnswers = {AlertButton::Action};
  OrvelPickupMng::InitOrvelPickupMng();
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::Msg_PickupMng_TrashOld());
  EXPECT_EQ(dialogs_->alerts[0].actionCaption, QStringLiteral("削除"));
  // Skips the first row, which is the opening of the folder. Both items then go to the trash in a
  // single call.
  EXPECT_EQ(trail_.mid(1), QStringList{"trash a.pickup b.pickup"});
}

TEST_F(PickupMngTest, MethodsTwoAndThreeNeitherOpenNorAsk) {
  Pickup("a.pickup", 8);
  const struct {
    int64_t method;
    const char* removal;
  } cases[] = {{2, "delete a.pickup 0"}, {3, "trash a.pickup"}};
  for (const auto& c : cases) {
    trail_.clear();
    StoreMethod(c.method);
    OrvelPickupMng::InitOrvelPickupMng();
    // Compares the whole trail, so an added "open" row would fail too. One file serves both
    // methods because nothing is really removed.
    EXPECT_EQ(trail_, QStringList{c.removal}) << c.method;
  }
  EXPECT_TRUE(dialogs_->alerts.empty());
}

TEST_F(PickupMngTest, OnlyTheFirstLevelNameAndCreationDateCount) {
  StoreMethod(2);
  Pickup("at-limit.pickup", 7);  // exactly at the limit: stays
  // The extension is matched without regard to case.
  Pickup("X.PICKUP", 7.5);
  // A name that is nothing but the extension counts as well, although fs::path::extension() would
  // return an empty string for it.
  Pickup(".pickup", 7.5);
  // A folder is removed like a file. The inner item is just as old but lies one level down, so it
  // must not get a row of its own.
  fs::create_directories(pickups_ / "y.pickup" / "inner.pickup");
  created_["y.pickup"] = kNow - 8 * kDay;
  created_["inner.pickup"] = kNow - 8 * kDay;
  fs::create_directories(Work("target"));
  // The link itself is the item. Its target has no entry in the table and would count as new if
  // its name were looked up instead.
  fs::create_directory_symlink(Work("target"), pickups_ / "z.pickup");
  created_["z.pickup"] = kNow - 8 * kDay;  // the link's own date
  Pickup("pickup", 8);  // no dot
  Pickup("a.pickup.bak", 8);
  OrvelPickupMng::InitOrvelPickupMng();
  QStringList removed = trail_;
  // Sorting goes by character code, which puts the dot first and the capital X before the small
  // letters.
  removed.sort();
  EXPECT_EQ(removed, (QStringList{"delete .pickup 0", "delete X.PICKUP 0", "delete y.pickup 0", "delete z.pickup 0"}));
}

TEST_F(PickupMngTest, ATermOfZeroDaysExpiresEveryPickupMadeBeforeStartUp) {
  Store({{"Class:OrvelPickupMng", true}, {"Info:LeastVer", int64_t(100)}, {"AutoSavingTerms", int64_t(0)},
         {"OldPickupRemovingMethod", int64_t(2)}, {"IsEnablePickupItemDragging", false}});
  // One second old. The age must be greater than the term, so 1 > 0 expires while now.pickup, with
  // 0 > 0, stays.
  Pickup("second.pickup", 1.0 / kDay);
  Pickup("now.pickup", 0);
  OrvelPickupMng::InitOrvelPickupMng();
  EXPECT_EQ(trail_, QStringList{"delete second.pickup 0"});
}

TEST_F(PickupMngTest, TheRealCreationDateIsReadFromTheItemItself) {
  OrvelPickupMng::SetCreationDateReader(nullptr);
  StoreMethod(2);
  WriteText(pickups_ / "fresh.pickup", "f");
  OrvelPickupMng::SetNowSource(nullptr);
  OrvelPickupMng::InitOrvelPickupMng();
  EXPECT_TRUE(trail_.isEmpty()) << "made a moment ago";
  // Ages the file by moving the clock instead of the file: about 8 days against a term of 7. The
  // first run saw an age near 0.
  OrvelPickupMng::SetNowSource([] { return double(QDateTime::currentSecsSinceEpoch()) + 8 * kDay; });
  OrvelPickupMng::InitOrvelPickupMng();
  EXPECT_EQ(trail_, QStringList{"delete fresh.pickup 0"});
}

}  // namespace
