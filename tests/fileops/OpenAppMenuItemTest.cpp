/*
 * Tests the menu entry that opens files with one application: its text and icon, when it is
 * enabled, which files it hands over, and how it copes with failed launches, cloning and a removed
 * application. The fixture puts a recorder in place of the launcher, so a test builds an entry,
 * runs Action or trigger, and then reads launches. One test puts the real launcher back and reads
 * the arguments the started program received. Sample files and desktop entries come from
 * AppDesktop, which SetUp has to fetch first.
 */
#include "AppDesktopFixture.h"

#include "core/TextFileIO.h"
#include "fileops/OpenApp.h"
#include "fileops/OpenAppMenuItem.h"
#include "files/OrvelFile.h"
#include "support/ScriptedDialogs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QMenu>

#include <fstream>

namespace fs = std::filesystem;
using Path = OpenAppMenuItem::Path;
using testing::ElementsAre;

namespace {

// Records the entries whose commands were passed on.
class RecordingFallback : public CommandFallbackService {
 public:
  bool IsAvailable() const override { return true; }
  void PassOn(QAction* entry) override { passedOn.push_back(entry); }
  std::vector<QAction*> passedOn;
};

class OpenAppMenuItemTest : public testing::Test {
 protected:
  void SetUp() override {
    desktop = &AppDesktop::Get();  // before anything in the process asks GIO
    png = desktop->MakeFile("a.png", AppDesktop::PngBytes());
    jpg = desktop->MakeFile("b.jpg", AppDesktop::JpegBytes());
    jpg2 = desktop->MakeFile("d.jpg", AppDesktop::JpegBytes());
    // Answers true without starting a program, so an entry takes each recorded launch as a
    // success.
    OpenApp::SetLauncherForTest([this](const Path& app, const std::vector<Path>& files, QString&) {
      launches.emplace_back(app, files);
      return true;
    });
  }
  void TearDown() override {
    // The recorder captures this, so it must be gone before the fixture is; a later launch would
    // write into a destroyed object.
    OpenApp::SetLauncherForTest(nullptr);
  }

  static OpenAppMenuItem::FileArray Files(std::vector<Path> files) {
    return std::make_shared<const std::vector<Path>>(std::move(files));
  }
  // A fixture application the test may remove.
  Path MakeEntry(const std::string& id, const std::string& name) const {
    const Path entry = desktop->Entry(id);
    // The stream is a temporary and closes at the end of the statement, so the desktop file is
    // complete before an entry reads it.
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=true %F\nIcon="
                         << (desktop->Root / "icons" / "pale.png").string() << "\n";
    return entry;
  }
  // An entry that SetAppOpenMenuItem has just added is disabled until a pass has run, so the state
  // is read only after EnableMenu.
  static bool EnabledAfterPass(OpenAppMenuItem& entry) {
    entry.EnableMenu();
    return entry.isEnabled();
  }

  const AppDesktop::Desktop* desktop = nullptr;
  Path png, jpg, jpg2;
  // Handed to the entries and clones the tests make; as a fixture member it outlives the entries
  // on a test's stack.
  QObject owner;
  std::vector<std::pair<Path, std::vector<Path>>> launches;
};

TEST_F(OpenAppMenuItemTest, AnEntryShowsTheApplicationsNameAndIcon) {
  OpenAppMenuItem plain(desktop->Entry("orvel-pale"), Files({png}), false, &owner);
  OpenAppMenuItem marked(desktop->Entry("orvel-pale"), Files({png}), true, &owner);
  EXPECT_EQ(plain.text(), QStringLiteral("Pale"));
  EXPECT_EQ(marked.text(), QStringLiteral("Pale (デフォルト)"));
  EXPECT_FALSE(plain.icon().isNull());
  EXPECT_EQ(plain.AppFolderItem(), desktop->Entry("orvel-pale"));
  EXPECT_TRUE(EnabledAfterPass(plain));

  // An empty list and a null one both leave the entry disabled, although its application exists.
  OpenAppMenuItem noFiles(desktop->Entry("orvel-pale"), Files({}), false, &owner);
  EXPECT_FALSE(EnabledAfterPass(noFiles));
  OpenAppMenuItem nilFiles(desktop->Entry("orvel-pale"), nullptr, false, &owner);
  EXPECT_FALSE(EnabledAfterPass(nilFiles));
}

TEST_F(OpenAppMenuItemTest, AnEntryWithoutAnInstalledApplicationReadsAppNotFound) {
  // A copy with the same content but outside the applications folder, so it does not count as
  // installed.
  const Path browsed = desktop->Files / "orvel-pale.desktop";
  fs::copy_file(desktop->Entry("orvel-pale"), browsed, fs::copy_options::overwrite_existing);
  for (const Path& app : {Path(), desktop->Entry("orvel-nowhere"), browsed}) {
    SCOPED_TRACE(app.string());
    OpenAppMenuItem entry(app, Files({png}), true, &owner);
    // The entry was made with the default flag and one file, yet the text has no mark and the list
    // comes back empty, not null.
    EXPECT_EQ(entry.text(), QStringLiteral("App Not Found."));
    EXPECT_TRUE(entry.icon().isNull());
    EXPECT_FALSE(entry.OFApp());
    EXPECT_TRUE(entry.Files()->empty());
    EXPECT_FALSE(EnabledAfterPass(entry));
  }
}

TEST_F(OpenAppMenuItemTest, TheMenuEnablesItsEntriesBeforeItShows) {
  QMenu menu;
  OpenApp::SetAppOpenMenuItem(&menu, {png}, true);
  auto* first = qobject_cast<OpenAppMenuItem*>(menu.actions().constFirst());
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->isEnabled());
  // popup returns at once, where exec would wait for a choice, so the state can be checked while
  // the menu is up.
  menu.popup(QPoint(10, 10));
  EXPECT_TRUE(first->isEnabled());
  menu.hide();
}

TEST_F(OpenAppMenuItemTest, ChoosingOpensOnlyTheFilesTheApplicationOpensInTheEntrysOrder) {
  // Of d.jpg, a.png, gone.jpg and b.jpg the launcher gets d.jpg and b.jpg: the type it does not
  // open and the missing file drop out, and the rest is not sorted.
  OpenAppMenuItem delta(desktop->Entry("orvel-delta"), Files({jpg2, png, desktop->Files / "gone.jpg", jpg}), false, &owner);
  EXPECT_TRUE(delta.Action());
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].first, desktop->Entry("orvel-delta"));
  EXPECT_THAT(launches[0].second, ElementsAre(jpg2, jpg));

  OpenAppMenuItem none(desktop->Entry("orvel-delta"), Files({png, desktop->Files / "gone.jpg"}), false, &owner);
  // True means the command was taken, not that a program ran; an entry whose application was
  // removed gives false.
  EXPECT_TRUE(none.Action());  // handled, nothing runs
  EXPECT_EQ(launches.size(), 1u);
}

TEST_F(OpenAppMenuItemTest, ALaunchThatFailsIsToldOnceForEachFileWithTheReason) {
  TestSupport::ScopedDialogs dialogs;
  // Takes the recorder's place for this test; the text set here must come back in the alert.
  OpenApp::SetLauncherForTest([](const Path&, const std::vector<Path>&, QString& error) {
    error = QStringLiteral("Permission denied");
    return false;
  });
  OpenAppMenuItem delta(desktop->Entry("orvel-delta"), Files({jpg2, png, jpg}), false, &owner);
  EXPECT_TRUE(delta.Action());
  // One alert holds a row for each file that was to be opened; a.png was left out before the
  // launch and gets none.
  ASSERT_EQ(dialogs->alerts.size(), 1u);
  EXPECT_EQ(dialogs->alerts[0].message, QStringLiteral("ファイルの展開に失敗しました"));
  EXPECT_EQ(dialogs->alerts[0].items, QStringList({TextFileIO::PathText(jpg2) + QStringLiteral(": Permission denied"),
                                                   TextFileIO::PathText(jpg) + QStringLiteral(": Permission denied")}));
}

TEST_F(OpenAppMenuItemTest, TheRealApplicationReceivesTheFiles) {
  OpenApp::SetLauncherForTest(nullptr);
  desktop->Fresh("Delta");
  OpenAppMenuItem delta(desktop->Entry("orvel-delta"), Files({jpg2, png, jpg}), false, &owner);
  // QAction ignores trigger while it is disabled, so the pass has to come first.
  ASSERT_TRUE(EnabledAfterPass(delta));
  delta.trigger();
  // The application is a process of its own, so its output has to be waited for.
  const auto arguments = AppDesktop::WaitForArguments(desktop->Output("Delta"));
  ASSERT_TRUE(arguments);
  EXPECT_THAT(*arguments, ElementsAre(jpg2.string(), jpg.string()));
}

TEST_F(OpenAppMenuItemTest, ACommandTheEntryCannotHandleGoesOnToTheFallback) {
  auto fallback = std::make_shared<RecordingFallback>();
  const ServiceScope scope = CommandFallbackService::Install(fallback);
  const Path gone = MakeEntry("orvel-gone-soon", "Soon Gone");
  OpenAppMenuItem leaving(gone, Files({png}), false, &owner);
  OpenAppMenuItem working(desktop->Entry("orvel-delta"), Files({jpg}), false, &owner);
  ASSERT_TRUE(EnabledAfterPass(leaving));
  ASSERT_TRUE(EnabledAfterPass(working));
  fs::remove(gone);  // between the enabling pass and the choice
  // No pass has run since the removal, so the entry is still enabled and its command reaches it;
  // it cannot handle it and passes it on. The working entry accounts for the single launch.
  leaving.trigger();
  working.trigger();
  EXPECT_THAT(fallback->passedOn, ElementsAre(&leaving));
  EXPECT_EQ(launches.size(), 1u);
}

TEST_F(OpenAppMenuItemTest, ACloneKeepsWorkingAfterItsMenuIsGone) {
  // On the heap so that the menu and its entries can be destroyed halfway through.
  auto menu = std::make_unique<QMenu>();
  OpenApp::SetAppOpenMenuItem(menu.get(), {jpg, png, desktop->Files / "gone.png"}, true);
  const auto* first = qobject_cast<OpenAppMenuItem*>(menu->actions().constFirst());
  ASSERT_TRUE(first);
  OpenAppMenuItem* copy = first->Clone(&owner);
  // Compared as pointers: the clone holds its own list and its own application object.
  EXPECT_NE(copy->Files(), first->Files());
  EXPECT_NE(copy->OFApp(), first->OFApp());
  // first dangles from here on; only the copy may be used.
  menu.reset();

  EXPECT_EQ(copy->text(), QStringLiteral("Alpha (デフォルト)"));
  EXPECT_EQ(copy->AppFolderItem(), desktop->Entry("orvel-z-alpha"));
  // The missing gone.png stays in the clone's list and drops out only when Action picks the files
  // to open.
  EXPECT_THAT(*copy->Files(), ElementsAre(jpg, png, desktop->Files / "gone.png"));
  EXPECT_TRUE(EnabledAfterPass(*copy));
  EXPECT_TRUE(copy->Action());
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_THAT(launches[0].second, ElementsAre(jpg, png));
}

TEST_F(OpenAppMenuItemTest, AnApplicationRemovedAfterTheMenuWasBuiltDisablesTheEntry) {
  const Path ephemeral = MakeEntry("orvel-ephemeral", "Ephemeral");
  OpenAppMenuItem entry(ephemeral, Files({png}), true, &owner);
  EXPECT_EQ(entry.text(), QStringLiteral("Ephemeral (デフォルト)"));
  EXPECT_FALSE(entry.icon().isNull());
  EXPECT_TRUE(EnabledAfterPass(entry));

  fs::remove(ephemeral);
  EXPECT_FALSE(EnabledAfterPass(entry));
  EXPECT_FALSE(entry.Action());
  // A clone made now finds no application: its path and text are empty, unlike a constructed
  // entry, which reads "App Not Found."
  OpenAppMenuItem* copy = entry.Clone(&owner);
  EXPECT_FALSE(copy->OFApp());
  EXPECT_TRUE(copy->AppFolderItem().empty());
  EXPECT_TRUE(copy->icon().isNull());
  EXPECT_EQ(copy->text(), QString());
  EXPECT_FALSE(EnabledAfterPass(*copy));
  EXPECT_TRUE(launches.empty());
}

TEST_F(OpenAppMenuItemTest, WritingAnotherApplicationRenamesTheEntryWithoutTheDefaultMark) {
  OpenAppMenuItem entry(desktop->Entry("orvel-delta"), Files({jpg}), true, &owner);
  EXPECT_EQ(entry.text(), QStringLiteral("Delta (デフォルト)"));
  const std::shared_ptr<OrvelFile> before = entry.OFApp();
  // The extra "." spells the path differently but names the same file, so the application object
  // and the default mark are kept.
  entry.SetAppFolderItem(desktop->Apps / "." / "orvel-delta.desktop");  // the same application
  EXPECT_EQ(entry.OFApp(), before);
  EXPECT_EQ(entry.text(), QStringLiteral("Delta (デフォルト)"));

  entry.SetAppFolderItem(desktop->Entry("orvel-pale"));
  EXPECT_EQ(entry.text(), QStringLiteral("Pale"));
  EXPECT_EQ(entry.AppFolderItem(), desktop->Entry("orvel-pale"));
  ASSERT_FALSE(entry.icon().isNull());
  // value(0) gives an invalid size when the list is empty, so a missing size fails the comparison
  // instead of reading out of range.
  EXPECT_EQ(entry.icon().availableSizes().value(0), QSize(16, 16));  // offscreen screens have scale 1

  entry.SetAppFolderItem(desktop->Files / "a.png");  // not an application
  EXPECT_FALSE(entry.OFApp());
  EXPECT_TRUE(entry.icon().isNull());
  EXPECT_EQ(entry.text(), QString());
}

}  // namespace
