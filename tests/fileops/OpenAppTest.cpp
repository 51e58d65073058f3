/*
 * Checks how applications are found for files, offered in a menu or a prompt, and started, on a
 * prepared desktop of entries and sample files. SetUp fetches that desktop and makes one file per
 * kind; the tests then ask OpenApp about them and compare entry paths, menu rows or launches.
 * Hooks can take the place of the association lookup, the chooser and the launcher, and as they
 * outlive a fixture they have to be cleared after each test. Where no launcher is set, the entries
 * really run and report their arguments through files that the tests wait for.
 */
#include "AppDesktopFixture.h"

#include "fileops/OpenApp.h"
#include "fileops/OpenAppMenuItem.h"
#include "files/FList.h"
#include "support/LoggedRows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QMenu>

#include <fstream>

namespace fs = std::filesystem;
using OpenApp::Path;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// GoogleTest builds a new instance for each test, so launches starts empty every time, while the
// desktop behind the pointer comes from a common Get() and is not owned here.
class OpenAppTest : public testing::Test {
 protected:
  void SetUp() override {
    // Before anything in the process asks GIO.
    desktop = &AppDesktop::Get();
    png = desktop->MakeFile("a.png", AppDesktop::PngBytes());
    jpg = desktop->MakeFile("b.jpg", AppDesktop::JpegBytes());
    gif = desktop->MakeFile("c.gif", AppDesktop::GifBytes());
    txt = desktop->MakeFile("n.txt", "some words\n");
    // Only a path, with no file made for it. Its name would pass for a PNG, so an empty answer
    // comes from the missing file and not from an unknown kind.
    gone = desktop->Files / "gone.png";
  }
  // The recording launcher and several lookups and choosers capture this or a test's locals, so
  // one left installed would reach into a dead fixture during the next test.
  void TearDown() override {
    OpenApp::SetAppLookupForTest(nullptr);
    OpenApp::SetLauncherForTest(nullptr);
    OpenApp::SetChooserFunction(nullptr);
  }

  Path App(const char* id) const { return desktop->Entry(id); }

  // The menu's rows: entry texts, "-" for a bare separator (a separator's text would show as a
  // section title, so it is listed after the "-").
  static std::vector<std::string> Rows(const QMenu& menu) {
    std::vector<std::string> rows;
    for (const QAction* row : menu.actions())
      rows.push_back(row->isSeparator() ? "-" + row->text().toStdString() : row->text().toStdString());
    return rows;
  }

  // Records the launches instead of starting anything.
  std::vector<std::pair<Path, std::vector<Path>>>& RecordLaunches() {
    // Returning true stands for a successful start, so OpenFileWithPrompt reports success although
    // nothing runs.
    OpenApp::SetLauncherForTest([this](const Path& app, const std::vector<Path>& files, QString&) {
      launches.emplace_back(app, files);
      return true;
    });
    return launches;
  }

  const AppDesktop::Desktop* desktop = nullptr;
  Path png, jpg, gif, txt, gone;
  std::vector<std::pair<Path, std::vector<Path>>> launches;
};

// The PNG's default is Pale, so it leads; the rest follow as Alpha, beta, Gamma. Sorting by entry
// file would put a2 before z-alpha, and a case-sensitive sort would put Gamma before beta, so the
// expected order rules out both.
TEST_F(OpenAppTest, AppsForFolderItemPutsTheDefaultFirstOnceAndTheOthersByName) {
  // Entry files sort a2, a3, pale, z-alpha; the names sort without regard to case.
  EXPECT_THAT(OpenApp::AppsForFolderItem(png),
              ElementsAre(App("orvel-pale"), App("orvel-z-alpha"), App("orvel-a2"), App("orvel-a3")));
  EXPECT_THAT(OpenApp::AppsForFolderItem(jpg), ElementsAre(App("orvel-z-alpha"), App("orvel-delta"), App("orvel-a3")));
  EXPECT_THAT(OpenApp::AppsForFolderItem(gone), IsEmpty());
  EXPECT_THAT(OpenApp::AppsForFolderItem(Path()), IsEmpty());
  // The length is passed because the fourth byte is zero; without it QByteArray would stop there
  // and hold three bytes.
  EXPECT_THAT(OpenApp::AppsForFolderItem(desktop->MakeFile("blob.bin", QByteArray("\x01\x02\x03\x00\xfe", 5))),
              IsEmpty());
}

// The default is put in front and its repeats are dropped, including "/apps/./d.desktop", which is
// the same path once normalised. The empty entry goes too, but both copies of x stay, giving d, x,
// x.
TEST_F(OpenAppTest, AppsForFolderItemKeepsRepeatsOtherThanTheDefault) {
  OpenApp::SetAppLookupForTest([](const Path&) {
    return OpenApp::Associations{"/apps/d.desktop", {"/apps/d.desktop", "/apps/x.desktop", "/apps/./d.desktop",
                                                     "/apps/x.desktop", ""}};
  });
  EXPECT_THAT(OpenApp::AppsForFolderItem(png), ElementsAre("/apps/d.desktop", "/apps/x.desktop", "/apps/x.desktop"));
  // No list at all means no applications, even with a default.
  OpenApp::SetAppLookupForTest([](const Path&) { return OpenApp::Associations{"/apps/d.desktop", {}}; });
  EXPECT_THAT(OpenApp::AppsForFolderItem(png), IsEmpty());
}

// Entry paths are compared in normalised form, so the "." inside the delta path does not matter.
// Missing files and empty paths on either side give false.
TEST_F(OpenAppTest, IsOpenableAsksTheFilesApplications) {
  EXPECT_TRUE(OpenApp::IsOpenable(png, App("orvel-a2")));
  EXPECT_TRUE(OpenApp::IsOpenable(jpg, desktop->Apps / "." / "orvel-delta.desktop"));
  EXPECT_FALSE(OpenApp::IsOpenable(png, App("orvel-delta")));
  EXPECT_FALSE(OpenApp::IsOpenable(gone, App("orvel-pale")));
  EXPECT_FALSE(OpenApp::IsOpenable(Path(), App("orvel-pale")));
  EXPECT_FALSE(OpenApp::IsOpenable(png, Path()));
}

// Both lists hold an empty path, yet it never counts as common. "/a/b/../x" normalises to "/a/x"
// and so keeps both copies of it, while "/A/z" is dropped because case matters. The result follows
// the first list's order, not the second's.
TEST_F(OpenAppTest, FolderItemArrayAndKeepsTheFirstArraysEntriesOrderAndRepeats) {
  const std::vector<Path> first = {"/a/x", "", "/a/y", "/a/x", "/a/z", "/A/z"};
  EXPECT_THAT(OpenApp::FolderItemArrayAnd(first, {"/a/z", "", "/a/b/../x"}), ElementsAre("/a/x", "/a/x", "/a/z"));
  EXPECT_THAT(OpenApp::FolderItemArrayAnd(first, {}), IsEmpty());
  EXPECT_THAT(OpenApp::FolderItemArrayAnd({}, first), IsEmpty());
  EXPECT_THAT(OpenApp::FolderItemArrayAnd(first, {"/a/q"}), IsEmpty());
}

TEST_F(OpenAppTest, SetAppOpenMenuItemOffersWhatEveryKindHasInCommon) {
  struct Case {
    const char* what;
    std::vector<Path> files;
    std::vector<std::string> rows;
  };
  // PNG offers Pale, Alpha, beta and Gamma; JPEG offers Alpha, Delta and Gamma; GIF offers Alpha
  // alone. PNG with JPEG leaves Alpha and Gamma: with the PNG first, its default Pale is gone and
  // no row is marked, while with the JPEG first, Alpha is still its default and gets the mark and
  // a separator below. A lone default gets no separator.
  const std::vector<Case> cases = {
      {"nothing in common", {png, txt}, {}},
      {"only the second kind's default in common", {png, jpg}, {"Alpha", "Gamma"}},
      {"the first kind's default shared", {jpg, png}, {"Alpha (デフォルト)", "-", "Gamma"}},
      {"a single common default", {gif, jpg, png}, {"Alpha (デフォルト)"}},
      {"one kind, several files", {png, desktop->MakeFile("second.PNG", AppDesktop::PngBytes()), png},
       {"Pale (デフォルト)", "-", "Alpha", "beta", "Gamma"}},
      {"missing files decide nothing", {gone, jpg, desktop->Files / "gone.txt"}, {"Alpha (デフォルト)", "-", "Delta", "Gamma"}},
      {"no existing file", {gone, Path()}, {}},
      {"no files", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QMenu menu;
    // A row to be cleared: it is in none of the expected lists, so the menu must be emptied even
    // when there is nothing to offer.
    menu.addAction(QStringLiteral("earlier"));
    OpenApp::SetAppOpenMenuItem(&menu, c.files, true);
    EXPECT_EQ(Rows(menu), c.rows);
  }
}

// With false as the last argument the old rows stay. The first call has nothing in common to offer
// and must leave the menu as it was; the second appends below.
TEST_F(OpenAppTest, SetAppOpenMenuItemAddsBelowWhatIsThereWithoutClearing) {
  QMenu menu;
  menu.addAction(QStringLiteral("earlier"));
  OpenApp::SetAppOpenMenuItem(&menu, {png, txt}, false);
  EXPECT_EQ(Rows(menu), std::vector<std::string>{"earlier"});
  OpenApp::SetAppOpenMenuItem(&menu, {gif}, false);
  EXPECT_EQ(Rows(menu), (std::vector<std::string>{"earlier", "Alpha (デフォルト)"}));
}

TEST_F(OpenAppTest, SetAppOpenMenuItemHandsEveryEntryTheSameWholeFileList) {
  QMenu menu;
  const std::vector<Path> files = {jpg, gone, png, txt};
  OpenApp::SetAppOpenMenuItem(&menu, {jpg, gone, png}, true);
  std::vector<const OpenAppMenuItem*> entries;
  // The cast skips the separator, leaving the entries for Alpha and Gamma.
  for (QAction* row : menu.actions())
    if (auto* entry = qobject_cast<OpenAppMenuItem*>(row)) entries.push_back(entry);
  ASSERT_EQ(entries.size(), 2u);
  // The missing file decides nothing about the rows but stays in the list that is handed on.
  EXPECT_THAT(*entries[0]->Files(), ElementsAre(jpg, gone, png));
  // Compares the pointers, not the contents: the entries share one list instead of holding a copy
  // each.
  EXPECT_EQ(entries[0]->Files(), entries[1]->Files());
}

// The missing file is skipped. ".profile", "photo." and "README" all count as having no extension,
// so only the first is asked about, and ".PNG" and ".png" are one extension. Six files therefore
// cost two lookups.
TEST_F(OpenAppTest, SetAppOpenMenuItemAsksOncePerExtensionInFirstSeenOrder) {
  std::vector<Path> asked;
  OpenApp::SetAppLookupForTest([&asked, this](const Path& item) {
    asked.push_back(item);
    // No default is named here, yet the row below carries the default mark: the first application
    // in the list is treated as the default.
    return OpenApp::Associations{{}, {App("orvel-pale")}};
  });
  const Path profile = desktop->MakeFile(".profile", "x");
  const Path photo = desktop->MakeFile("photo.", "x");
  const Path readme = desktop->MakeFile("README", "x");
  const Path upper = desktop->MakeFile("x.PNG", "x");
  QMenu menu;
  OpenApp::SetAppOpenMenuItem(&menu, {gone, profile, upper, photo, readme, png}, true);
  EXPECT_THAT(asked, ElementsAre(profile, upper));
  EXPECT_EQ(Rows(menu), std::vector<std::string>{"Pale (デフォルト)"});
}

TEST_F(OpenAppTest, OpenFileWithPromptAsksAboutTheFirstFileAndOpensWhatTheChoiceCanOpen) {
  RecordLaunches();
  std::vector<std::vector<Path>> offered;
  Path choice;
  // choice is captured by reference, so each assignment below scripts the answer to the next
  // prompt. While it is empty, the prompt counts as cancelled.
  OpenApp::SetChooserFunction([&](const std::vector<Path>& apps, QWidget*) {
    offered.push_back(apps);
    return choice;
  });

  // With no file, or a first file that has no applications, the call fails before the chooser is
  // asked, which the empty offered list confirms.
  EXPECT_FALSE(OpenApp::OpenFileWithPrompt(FList(), nullptr));
  EXPECT_FALSE(OpenApp::OpenFileWithPrompt(FList(gone), nullptr));
  EXPECT_THAT(offered, IsEmpty());

  FList files;
  for (const Path& file : {jpg, png, txt, gif}) files.AddFile(file);
  // Cancelling counts as success: false is kept for cases where there was nothing to choose from
  // or the launch failed.
  EXPECT_TRUE(OpenApp::OpenFileWithPrompt(files, nullptr));  // cancelled
  ASSERT_EQ(offered.size(), 1u);
  // The offer is built from the JPEG alone, the first file, even though the other files have
  // different applications.
  EXPECT_EQ(offered[0], OpenApp::AppsForFolderItem(jpg));

  choice = App("orvel-texter");  // opens the text only
  EXPECT_TRUE(OpenApp::OpenFileWithPrompt(files, nullptr));
  choice = App("orvel-pale");  // opens no JPEG: nothing runs
  EXPECT_TRUE(OpenApp::OpenFileWithPrompt(FList(jpg), nullptr));
  choice = App("orvel-z-alpha");
  EXPECT_TRUE(OpenApp::OpenFileWithPrompt(files, nullptr));

  // Four prompts got this far but only two led to a launch: the cancelled one and Pale with the
  // JPEG started nothing. Each launch gets just the files its application can open, in list order.
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0].first, App("orvel-texter"));
  EXPECT_THAT(launches[0].second, ElementsAre(txt));
  EXPECT_EQ(launches[1].first, App("orvel-z-alpha"));
  EXPECT_THAT(launches[1].second, ElementsAre(jpg, png, gif));
}

TEST_F(OpenAppTest, OpenFileWithPromptReturnsWhileTheApplicationRuns) {
  desktop->Fresh("Waiter");
  OpenApp::SetChooserFunction([this](const std::vector<Path>&, QWidget*) { return App("orvel-waiter"); });
  const Path other = desktop->MakeFile("other notes.txt", "more words\n");
  FList files(txt);
  files.AddFile(png);
  files.AddFile(other);

  ASSERT_TRUE(OpenApp::OpenFileWithPrompt(files, nullptr));
  const auto arguments = AppDesktop::WaitForArguments(desktop->Output("Waiter"));
  EXPECT_FALSE(fs::exists(desktop->Exited("Waiter")));  // still running: the call did not wait
  // Creating this file is what lets the waiting application finish.
  std::ofstream(desktop->Release("Waiter")).put('\n');
  // Ended before the test's folders go: left running, it would wait out its 20 seconds, and
  // the test's process with it.
  EXPECT_TRUE(AppDesktop::WaitForFile(desktop->Exited("Waiter")));
  // Checked only after the application has been released, because an assertion returns at once and
  // would leave it running.
  ASSERT_TRUE(arguments);
  // The PNG was in the list but is not passed on, and the name with a space arrives as one
  // argument.
  EXPECT_THAT(*arguments, ElementsAre(txt.string(), other.string()));
}

TEST_F(OpenAppTest, AFailedLaunchIsLoggedAndReported) {
  TestSupport::LoggedRows log;
  OpenApp::SetChooserFunction([this](const std::vector<Path>&, QWidget*) { return App("orvel-broken"); });
  EXPECT_FALSE(OpenApp::OpenFileWithPrompt(FList(txt), nullptr));
  const QStringList rows = log.Take();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].startsWith(QStringLiteral("!OpenApp|"))) << rows[0].toStdString();
  // The prefix "!OpenApp|" is nine characters long, so a longer row means that some reason follows
  // it.
  EXPECT_GT(rows[0].size(), 9);
}

// The contents of the two entries are identical, so only the place decides: the copy is refused
// with one log row, and the entry in the applications folder starts.
TEST_F(OpenAppTest, AnEntryOutsideTheApplicationsFoldersIsNeverStarted) {
  TestSupport::LoggedRows log;
  // A copy of a working entry in a browsed folder.
  const Path browsed = desktop->Files / "orvel-texter.desktop";
  fs::copy_file(App("orvel-texter"), browsed, fs::copy_options::overwrite_existing);
  desktop->Fresh("Texter");
  EXPECT_FALSE(OpenApp::OpenWith(browsed, {txt}));
  EXPECT_EQ(log.Take().size(), 1);
  EXPECT_FALSE(OpenApp::OpenWith(Path(), {txt}));
  EXPECT_TRUE(OpenApp::OpenWith(App("orvel-texter"), {txt}));  // the same entry where it belongs
  const auto arguments = AppDesktop::WaitForArguments(desktop->Output("Texter"));
  ASSERT_TRUE(arguments);
  EXPECT_THAT(*arguments, ElementsAre(txt.string()));
}

TEST_F(OpenAppTest, FileNamesReachTheApplicationAsOneUnchangedArgument) {
  // Has a space, both kinds of quote, a command substitution in each form and a semicolon. Were
  // the name put through a shell, it would be split, or a touch would leave x or y behind.
  const Path odd = desktop->MakeFile("it's a \"quoted\" name $(touch x) `touch y`; rm -f z.txt", "words\n");
  OpenApp::SetAppLookupForTest([this](const Path&) { return OpenApp::Associations{App("orvel-texter"), {App("orvel-texter")}}; });
  OpenApp::SetChooserFunction([this](const std::vector<Path>&, QWidget*) { return App("orvel-texter"); });
  desktop->Fresh("Texter");
  ASSERT_TRUE(OpenApp::OpenFileWithPrompt(FList(odd), nullptr));
  const auto arguments = AppDesktop::WaitForArguments(desktop->Output("Texter"));
  ASSERT_TRUE(arguments);
  EXPECT_THAT(*arguments, ElementsAre(odd.string()));
  // A touch writes to the working directory of whatever runs it, so the likely folders are
  // searched, this process's own among them.
  for (const fs::path& folder : {desktop->Work, desktop->Files, fs::current_path()}) {
    EXPECT_FALSE(fs::exists(folder / "x")) << folder;
    EXPECT_FALSE(fs::exists(folder / "y")) << folder;
  }
}

}  // namespace
