// The folder browser's part of the menus' enabling pass, run end to end through the menus'
// dispatch with the viewer's window in front.
#include "MenuTestSupport.h"

#include "viewer/ViewerOptionalFuncsInterface.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"

#include "core/ErrMng.h"
#include "files/OrvelPickUpFolder.h"
#include "messages/MC.h"

#include "support/ImmutableFlag.h"
#include "support/LoggedRows.h"
#include "support/MenuHolders.h"

#include <QMimeData>

#include <set>

namespace fs = std::filesystem;

namespace ViewerTest {

namespace {

// Every item the pass sets, an array's members as "Name#index".
const QStringList& RowItems() {
  // The expected sets of these tests are compared with this list alone, so an item that is left
  // out here can be enabled wrongly without a test noticing. The list is built on the first call
  // and shared by the later ones.
  static const QStringList items = [] {
    QStringList names = {"FileOpen", "FileClose", "FileNew", "FileAddTab", "FileNewFolder", "FileInfo",
                         "FileDuplicate", "FileAddtoFavorite", "FileInFinder", "FileRoot", "FileQuickLook",
                         "FileTrash", "FileDelPick", "FileLabel", "FileExport", "FileExportPic", "FileExportHTML",
                         "FilePrintWin", "FilePrintPic", "EditCopy", "EditPaste", "EditPasteSpecial", "EditSelectAll",
                         "EditSelectNone", "ViewCustomiseToolBar", "ViewSidebar", "ViewToolbar", "ViewBack", "ViewPrev",
                         "ViewGoHome", "ViewPickupFolder", "ViewGoFolder", "ViewSort", "ViewSortDir", "ViewSortCDate",
                         "ViewSortExt", "ViewSortLabel", "ViewSortModfDate", "ViewSortName", "ViewSortSize",
                         "ViewSortRnd", "ViewSortSmall", "ViewSortBig", "ViewDesktop", "ViewComputer",
                         "ViewFavoriteFolder", "MPicLastAction", "MPicColorHSV", "MPicFilterEdit", "MPicRefH",
                         "MPicRefV", "MPicResize", "MPicRotateWithAngle", "MPicTurnL", "MPicTurnR", "MPicCICrystallize",
                         "MPicCIBloom", "MPicCIColorControls", "MPicCIEdges", "MPicCIExposureAdjust",
                         "MPicCIGammaAdjust", "MPicCIGaussianBlur", "MPicCIGloom", "MPicCIKaleidoscope",
                         "MPicCIMotionBlur", "MPicCINoiseReduction", "MPicCIPixellate", "MPicCIPointillize",
                         "MPicCIUnsharpMask", "MPicCIZoomBlur", "MPicCustomCIHSVAdjust", "MPicClop", "SlideStart",
                         "OptionRenamer", "OptionCreateIcon", "MOptionOpenWith", "WindowSetDef"};
    // The loops add FileExchangeTo#0 to #2, FileLabelItem#0 to #7 and MPicFilterItem#0 and #1. The
    // last of these, MPicFilterItem#1, is the FilterEntry that the fixture puts beside the
    // template.
    for (int i = 0; i < 3; ++i) names << QStringLiteral("FileExchangeTo#%1").arg(i);
    for (int i = 0; i < 8; ++i) names << QStringLiteral("FileLabelItem#%1").arg(i);
    for (int i = 0; i < 2; ++i) names << QStringLiteral("MPicFilterItem#%1").arg(i);
    return names;
  }();
  return items;
}

// Turns a key of the list back into the menu's item. "FileLabelItem#3" splits into two parts and
// is looked up as member 3 of its array, while "FileOpen" stays one part and is looked up by name.
QAction* RowItem(const QString& key) {
  const QStringList parts = key.split(QLatin1Char('#'));
  return parts.size() == 2 ? MenuModel::Shared().Item(parts[0], parts[1].toLongLong()) : MenuModel::Shared().Item(key);
}

// Reads the state that the last pass left. A missing item fails the test by its name but does not
// end the loop, so one run names every missing item.
std::set<QString> EnabledRowItems() {
  std::set<QString> enabled;
  for (const QString& key : RowItems()) {
    QAction* item = RowItem(key);
    EXPECT_TRUE(item) << key.toStdString();
    if (item && item->isEnabled()) enabled.insert(key);
  }
  return enabled;
}

// Lets an expected state be written as a base plus its differences. A key that stands in two of
// the sets counts once.
std::set<QString> Union(std::initializer_list<std::set<QString>> sets) {
  std::set<QString> all;
  for (const auto& set : sets) all.insert(set.begin(), set.end());
  return all;
}

// Enabled whenever a folder window is in front: rows that always enable, and automatic items
// with a handler that no row switches off (the sort submenu holds two of them, so it is never
// out of reach).
const std::set<QString> kAlways = {"FileClose", "FileNew", "FileAddTab", "FileInfo", "FileInFinder", "FileLabel",
                                   "FileExport", "FilePrintWin", "ViewCustomiseToolBar", "ViewSidebar", "ViewToolbar", "ViewSort",
                                   "ViewGoHome", "ViewPickupFolder", "ViewGoFolder", "ViewDesktop", "ViewComputer",
                                   "ViewFavoriteFolder", "ViewSortSmall", "ViewSortBig", "MPicFilterEdit",
                                   "WindowSetDef"};
// What a selection adds whatever its files are, in a plain folder and in a pickup alike. FileTrash
// is not here because a locked folder switches it off, nor EditCopy, which needs a picture; the
// tests add these where they belong.
const std::set<QString> kWithSelection = {
    "FileOpen",         "FileDuplicate",    "FileAddtoFavorite", "FileQuickLook",    "FileExportPic",
    "FileLabelItem#0",  "FileLabelItem#1",  "FileLabelItem#2",   "FileLabelItem#3",  "FileLabelItem#4",
    "FileLabelItem#5",  "FileLabelItem#6",  "FileLabelItem#7",   "EditSelectNone",
    "OptionRenamer",    "OptionCreateIcon", "MOptionOpenWith"};
// What a folder with something in it adds even when nothing is selected. The empty folder goes
// without these rows, and a missing folder has them.
const std::set<QString> kWithContents = {"FileExportHTML", "EditSelectAll", "SlideStart",
                                         "ViewSortCDate",  "ViewSortExt",   "ViewSortLabel", "ViewSortModfDate",
                                         "ViewSortName",   "ViewSortSize",  "ViewSortRnd"};
// What a selected picture enables: its conversion and its printing. Copy needs more: a file that
// gives a picture (an empty file named as a picture gives none).
const std::set<QString> kConversion = {"FileExchangeTo#0", "FileExchangeTo#1", "FileExchangeTo#2", "FilePrintPic"};
// The filter template (index 0) hides itself in every pass, and a hidden item stays disabled.
const std::set<QString> kPictureEdits = {
    "MPicColorHSV",     "MPicFilterItem#1",      "MPicRefH",             "MPicRefV",
    "MPicResize",       "MPicRotateWithAngle",   "MPicTurnL",            "MPicTurnR",         "MPicCICrystallize",
    "MPicCIBloom",      "MPicCIColorControls",   "MPicCIEdges",          "MPicCIExposureAdjust", "MPicCIGammaAdjust",
    "MPicCIGaussianBlur", "MPicCIGloom",         "MPicCIKaleidoscope",   "MPicCIMotionBlur",  "MPicCINoiseReduction",
    "MPicCIPixellate",  "MPicCIPointillize",     "MPicCIUnsharpMask",    "MPicCIZoomBlur",    "MPicCustomCIHSVAdjust"};


// The item has to be checkable first, since QAction ignores setChecked on an action that is not.
void SetChecked(const char* name, bool on) {
  QAction* item = MenuModel::Shared().Item(QString::fromLatin1(name));
  item->setCheckable(true);
  item->setChecked(on);
}

// The two kinds drive the paste rows: a picture enables EditPaste in a plain folder, and text
// alone leaves both paste items off.
void PutOnClipboard(bool picture) {
  auto* data = new QMimeData;  // the clipboard takes it
  if (picture) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    data->setImageData(image);
  } else {
    data->setText(QStringLiteral("just text"));
  }
  QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace

// Adds the whole pass in one call to the menu fixture. The fixture builds the menu bar once for a
// test, so marks, captions and tags left by one pass are still there at the next pass of the same
// test.
class MenuEnablingTest : public MenuFixture {
 protected:
  // The front viewer on folder with the named items selected; the pass run through the menus.
  std::shared_ptr<ViewerInterface> PassOn(const fs::path& folder, std::initializer_list<const char*> selected = {}) {
    // The selection and the front window must be in place before the pass, which takes its state
    // from the window in front. The viewer is returned so that a test can change its status and
    // run another pass on it.
    auto viewer = ViewerOn(folder);
    Select(viewer, selected);
    Front(viewer);
    MenuDispatch::EnableMenuItems();
    return viewer;
  }
  // The texts of the submenu's entries in their order, which is enough to tell a rebuilt submenu
  // from an untouched one.
  static QStringList Entries(const char* submenu) {
    QStringList entries;
    for (QAction* entry : MenuModel::Shared().Submenu(QString::fromLatin1(submenu))->actions()) entries << entry->text();
    return entries;
  }
};

// Walks one menu bar through the folder states and compares the complete set of enabled items in
// each, so an item too many fails as surely as one too few. The viewers are closed between states,
// which keeps the window of an earlier state from being the front one.
TEST_F(MenuEnablingTest, EachFolderStateEnablesItsRows) {
  const fs::path plain = MakeFolder("Plain", {"a.txt", "b.txt", "c.gif", "d.gif"});
  // The GIFs are made by name alone while e.jpg goes through PictureFile. That is why the JPEG
  // enables EditCopy further down and the GIFs do not.
  PictureFile(plain / "e.jpg");
  fs::create_symlink(plain / "a.txt", plain / "link.txt");
  const fs::path empty = MakeFolder("Empty");
  const fs::path doomed = MakeFolder("Doomed", {"x.txt"});
  // This picture stays on the clipboard for the whole test and is the reason why EditPaste is
  // expected in every state below.
  PutOnClipboard(true);

  // These traces share the scope of the test and pile up, so a failure in a later state prints the
  // earlier ones too. The latest trace names the state that failed.
  SCOPED_TRACE("empty folder: no contents, the sort marks of the previous pass stay");
  // Name and Big are marked by hand beforehand. Had the pass set the sort marks for the empty
  // folder, at least the mark of its own order and key would be written anew; finding the marks as
  // they were left shows that it passed them over.
  SetChecked("ViewSortName", true);
  SetChecked("ViewSortBig", true);
  PassOn(empty);
  EXPECT_EQ(EnabledRowItems(), Union({kAlways, {"FileNewFolder", "EditPaste", "EditPasteSpecial"}}));
  EXPECT_TRUE(Item("ViewSortName")->isChecked());
  EXPECT_TRUE(Item("ViewSortBig")->isChecked());
  EXPECT_FALSE(Item("ViewSortSmall")->isChecked());
  EXPECT_TRUE(Entries("ViewPlace").contains(QStringLiteral("    Empty")))  // the path menu is rebuilt
      << Entries("ViewPlace").join(QLatin1Char('|')).toStdString();
  CloseAllViewers();

  SCOPED_TRACE("missing folder: counted as locked with contents, the path menu untouched");
  // The marker stands in for the submenu's entries. A rebuild would remove it, so finding it alone
  // after the pass proves that the path menu was left as it was.
  QMenu* place = MenuModel::Shared().Submenu(QStringLiteral("ViewPlace"));
  place->clear();
  place->addAction(QStringLiteral("marker"));
  OrvelViewersMng::LastDir.clear();
  auto viewer = ViewerOn(doomed);
  // The folder goes away after the viewer has opened it, so the pass meets a viewer whose folder
  // existed once. The tab with an empty path below covers the case of no folder at all.
  fs::remove_all(doomed);
  Front(viewer);
  MenuDispatch::EnableMenuItems();
  // FileNewFolder is left out because the folder counts as locked, while the rows for contents are
  // on although nothing can be listed. The tab without a folder must give the very same set.
  const std::set<QString> missing = Union({kAlways, kWithContents, {"EditPaste", "EditPasteSpecial"}});
  EXPECT_EQ(EnabledRowItems(), missing);
  EXPECT_EQ(Entries("ViewPlace"), QStringList({"marker"}));
  viewer->Open(OrvelFolderMng::NewOrvelFolder(fs::path()));  // a tab without a folder
  MenuDispatch::EnableMenuItems();
  EXPECT_EQ(EnabledRowItems(), missing);
  CloseAllViewers();

  SCOPED_TRACE("pickup with a selection");
  viewer = ViewerOn(home_.Path() / "P.pickup");
  const auto pickup = std::dynamic_pointer_cast<OrvelPickUpFolder>(viewer->Folder());
  // The cast shows that the .pickup name gave a pickup folder. The test must stop here otherwise,
  // as the next lines use the pointer.
  ASSERT_TRUE(pickup);
  ASSERT_EQ(pickup->MoveFInto({plain / "a.txt", plain / "b.txt"}), 0);
  pickup->SetSelect(1, true);
  Front(viewer);
  MenuDispatch::EnableMenuItems();
  // Against a plain folder with a text file selected, a pickup gains FileRoot, FileDelPick and
  // ViewSortDir and loses EditPasteSpecial, although the clipboard still holds the same picture.
  EXPECT_EQ(EnabledRowItems(), Union({kAlways, kWithSelection, kWithContents,
                                      {"FileNewFolder", "FileTrash", "FileRoot", "FileDelPick", "EditPaste",
                                       "ViewSortDir"}}));
  CloseAllViewers();

  SCOPED_TRACE("plain folder: a link selected shows its original; GIFs alone convert and print");
  // The base for the selections below, each of which is then expressed by what it adds to it.
  const std::set<QString> plainWithSelection =
      Union({kAlways, kWithSelection, kWithContents, {"FileNewFolder", "FileTrash", "EditPaste", "EditPasteSpecial"}});
  PassOn(plain, {"a.txt"});
  EXPECT_EQ(EnabledRowItems(), plainWithSelection);
  CloseAllViewers();
  // One link among the selected files is enough for FileRoot; b.txt beside it does not switch it
  // off.
  PassOn(plain, {"b.txt", "link.txt"});
  EXPECT_EQ(EnabledRowItems(), Union({plainWithSelection, {"FileRoot"}}));
  CloseAllViewers();
  PassOn(plain, {"c.gif", "d.gif"});
  EXPECT_EQ(EnabledRowItems(), Union({plainWithSelection, kConversion}));
  CloseAllViewers();

  SCOPED_TRACE("a JPEG selected: the picture edits and Copy, the crop only in single view, the last edit by its name");
  // The tag carries the last edit, and the pass takes both the item's state and its caption from
  // it. MarkEdit uses its label as the task's name, hence the caption "X".
  MenuModel::SetTag(Item("MPicLastAction"), Variant(MakeTask<MarkEdit>(QStringLiteral("X"))));
  // The text file in the selection must not take the edits away from the picture beside it.
  viewer = PassOn(plain, {"a.txt", "e.jpg"});
  EXPECT_EQ(EnabledRowItems(), Union({plainWithSelection, kConversion, kPictureEdits, {"MPicLastAction", "EditCopy"}}));
  EXPECT_EQ(Item("MPicLastAction")->text(), QStringLiteral("X"));
  // Single view is the one thing changed between the two passes, so MPicClop is the one item that
  // may be added.
  viewer->Status()->GetStatus()->SingleView = true;
  MenuDispatch::EnableMenuItems();
  EXPECT_EQ(EnabledRowItems(),
            Union({plainWithSelection, kConversion, kPictureEdits, {"MPicLastAction", "MPicClop", "EditCopy"}}));
  MenuModel::SetTag(Item("MPicLastAction"), Variant());  // no edit: left disabled with its caption
  MenuDispatch::EnableMenuItems();
  EXPECT_FALSE(Item("MPicLastAction")->isEnabled());
  EXPECT_EQ(Item("MPicLastAction")->text(), QStringLiteral("X"));
}

// An enabled item inside a disabled submenu could not be reached by the user. The helper lists
// such submenus, and the list must be empty after each pass.
TEST_F(MenuEnablingTest, NoSubmenuHidesAnEnabledItemInAnyFolderState) {
  const fs::path plain = MakeFolder("Plain", {"a.txt", "c.gif", "e.jpg"});
  const fs::path empty = MakeFolder("Empty");
  const struct {
    const char* what;
    fs::path folder;
    std::initializer_list<const char*> selected;
  } cases[] = {{"empty folder", empty, {}},
               {"nothing selected", plain, {}},
               {"a picture selected", plain, {"e.jpg"}},
               {"a text and a picture selected", plain, {"a.txt", "e.jpg"}}};
  // The menu bar is not built again between the cases, so a submenu that one case disabled has to
  // be enabled again by the pass of the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PassOn(c.folder, c.selected);
    EXPECT_EQ(TestSupport::DisabledHoldersOfEnabledItems(), QStringList());
    CloseAllViewers();
  }
}

TEST_F(MenuEnablingTest, ImmutableFolderDisablesNewFolderAndTrash) {
  // The file is created before the lock is set, because an immutable folder takes no new entries.
  const fs::path folder = MakeFolder("Locked", {"a.txt"});
  TestSupport::ScopedLock lock(folder);
  if (!lock.Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
  PassOn(folder, {"a.txt"});
  EXPECT_FALSE(Item("FileNewFolder")->isEnabled());
  EXPECT_FALSE(Item("FileTrash")->isEnabled());
  // Duplicate stays on for the same selection, so the two items above are off because of the lock
  // and not for want of a selected file.
  EXPECT_TRUE(Item("FileDuplicate")->isEnabled());
}

// Two passes run on one viewer with opposite settings, so that each mark and caption is seen to
// change in the second pass and not just to have been set in the first.
TEST_F(MenuEnablingTest, SortMarksCaptionsClipboardAndOpenWith) {
  const fs::path folder = MakeFolder("Pics", {"a.jpg", "b.txt"});
  auto viewer = ViewerOn(folder);
  // This is the status object the viewer itself holds, so a value written here is what the next
  // pass reads.
  const auto entry = viewer->Status()->GetStatus();
  Select(viewer, {"a.jpg", "b.txt"});
  Front(viewer);
  PutOnClipboard(false);
  std::set<Path> asked;  // the files whose applications the open-with menu looked up
  OpenApp::SetAppLookupForTest([&asked](const Path& file) {
    asked.insert(file);
    return OpenApp::Associations{kApp, {kApp}};
  });

  // As the checks below show, order 0 marks ViewSortSmall and key 5 marks ViewSortSize. In the
  // second pass order 2 marks ViewSortBig and key 1000 marks ViewSortRnd.
  entry->SortOrder = 0;
  entry->SortKey = 5;
  viewer->Status()->SidebarVisible = true;
  viewer->Status()->ToolbarVisible = false;
  MenuDispatch::EnableMenuItems();
  EXPECT_TRUE(Item("ViewSortSmall")->isChecked());
  EXPECT_FALSE(Item("ViewSortBig")->isChecked());
  // The key items are gathered together so that a second, stray mark fails the test as well as a
  // missing one.
  QStringList checkedKeys;
  for (const char* name : {"ViewSortCDate", "ViewSortDir", "ViewSortExt", "ViewSortLabel", "ViewSortModfDate",
                           "ViewSortName", "ViewSortRnd", "ViewSortSize"})
    if (Item(name)->isChecked()) checkedKeys << QString::fromLatin1(name);
  EXPECT_EQ(checkedKeys, QStringList({"ViewSortSize"}));
  // The captions name what the command would do next: a visible sidebar reads "hide" and a hidden
  // toolbar reads "show".
  EXPECT_EQ(Item("ViewSidebar")->text(), MC::HideSidebar());
  EXPECT_EQ(Item("ViewToolbar")->text(), MC::ShowToolbar());
  EXPECT_FALSE(Item("EditPaste")->isEnabled());  // text only
  EXPECT_FALSE(Item("EditPasteSpecial")->isEnabled());
  EXPECT_EQ(asked, std::set<Path>({folder / "a.jpg", folder / "b.txt"}));
  EXPECT_FALSE(Entries("MOptionOpenWith").isEmpty());
  EXPECT_TRUE(Item("MOptionOpenWith")->isEnabled());

  entry->SortOrder = 2;
  entry->SortKey = 1000;
  viewer->Status()->SidebarVisible = false;
  viewer->Status()->ToolbarVisible = true;
  MenuDispatch::EnableMenuItems();
  EXPECT_FALSE(Item("ViewSortSmall")->isChecked());
  EXPECT_TRUE(Item("ViewSortBig")->isChecked());
  // The pass has to take the mark off the old key as well as set the new one, since the items keep
  // their state between passes.
  EXPECT_TRUE(Item("ViewSortRnd")->isChecked());
  EXPECT_FALSE(Item("ViewSortSize")->isChecked());
  EXPECT_EQ(Item("ViewSidebar")->text(), MC::ShowSidebar());
  EXPECT_EQ(Item("ViewToolbar")->text(), MC::HideToolbar());
}

TEST_F(MenuEnablingTest, CommandsWithoutTheirServiceStayDisabled) {
  const fs::path folder = MakeFolder("Pics", {"a.jpg"});
  // Each service back to its declared default for the test.
  ServiceScope output = PictureOutputService::Install(nullptr);
  // The scopes are locals, so they end in reverse order before the fixture releases its own, which
  // keeps the last-in, first-out order the fixture follows too.
  ServiceScope edits = PictureEditService::Install(nullptr);
  ServiceScope renamer = RenamerService::Install(nullptr);
  ServiceScope slideshow = SlideshowService::Install(nullptr);
  ServiceScope search = SearchService::Install(nullptr);
  ServiceScope info = FileInfoService::Install(nullptr);
  PassOn(folder, {"a.jpg"});
  // With a JPEG selected in a plain folder these items would all be enabled, as the first test
  // shows, so it is the absent services that keep them off.
  for (const char* name : {"FilePrintPic", "FilePrintWin", "MPicRefH", "MPicFilterEdit", "MPicCIBloom", "OptionRenamer",
                           "SlideStart", "ViewGoFolder", "FileInfo", "FileQuickLook"})
    EXPECT_FALSE(Item(name)->isEnabled()) << name;
  EXPECT_TRUE(Item("FileExchangeTo", 0)->isEnabled());  // its service is the program's own
  EXPECT_TRUE(Item("FileOpen")->isEnabled());
}

// The output commands come on one by one: only printing here.
TEST_F(MenuEnablingTest, EachOutputCommandFollowsItsOwnAvailability) {
  const fs::path folder = MakeFolder("Pics", {"a.jpg"});
  auto output = std::make_shared<TestSupport::FakePictureOutput>();
  output->printFiles = [](const FList&) {};
  // Availability is asked for by command, and this answer is yes for Printing alone. Both print
  // items follow that one answer, while the two exports and the icon item are refused.
  output->commandAvailable = [](PictureOutputService::Command command) {
    return command == PictureOutputService::Command::Printing;
  };
  ServiceScope scope = PictureOutputService::Install(output);
  PassOn(folder, {"a.jpg"});
  EXPECT_TRUE(Item("FilePrintPic")->isEnabled());
  EXPECT_TRUE(Item("FilePrintWin")->isEnabled());
  for (const char* name : {"FileExportPic", "FileExportHTML", "OptionCreateIcon"})
    EXPECT_FALSE(Item(name)->isEnabled()) << name;
}

// Calls the viewer's part of the pass directly instead of through the dispatch, so that what it
// logs and how far it gets can be checked after each call.
TEST_F(MenuEnablingTest, EachPassIsLoggedAndAFailureStopsItThere) {
  const fs::path folder = MakeFolder("Pics", {"a.jpg"});
  auto viewer = ViewerOn(folder);
  Select(viewer, {"a.jpg"});
  Front(viewer);
  TestSupport::LoggedRows logged;
  // The rows of the pass (opening a folder logs its own).
  auto log = [&logged] { return logged.Take().filter(QStringLiteral("ViewerOFI|")); };
  ViewerOptionalFuncsInterface::ViewerOFI_SetMenu(viewer);
  EXPECT_EQ(log(), QStringList({"ViewerOFI|SetMenu"}));

  delete Item("FileExportPic");  // a menu bar without this item: the pass fails at its row
  // Both items are switched off by hand on either side of the failing row. FileOpen coming back on
  // and SlideStart staying off show where the pass stopped, and that the rows already set are not
  // undone.
  Item("SlideStart")->setEnabled(false);
  Item("FileOpen")->setEnabled(false);
  ViewerOptionalFuncsInterface::ViewerOFI_SetMenu(viewer);
  EXPECT_TRUE(Item("FileOpen")->isEnabled());  // rows before the failure ran
  EXPECT_FALSE(Item("SlideStart")->isEnabled());  // later rows did not
  // The exception ends in the log and does not leave the call. The start row is still written
  // before it.
  EXPECT_EQ(log(), QStringList({"ViewerOFI|SetMenu", "!ViewerOFI|Exception:NilObjectException;menu item FileExportPic"}));

  ViewerOptionalFuncsInterface::ViewerOFI_SetMenu(nullptr);  // no viewer: nothing at all
  EXPECT_TRUE(log().isEmpty());
}

TEST_F(MenuEnablingTest, AWindowWithoutAViewerLeavesTheBarAlone) {
  auto* window = new ViewerBaseWindow();  // deleted on close
  window->show();
  WindowOrder::BringToFront(window);
  // Each item is preset against what a pass for a viewer would leave: FileNew off, WindowSetDef on
  // and a made-up sidebar caption. What changes afterwards is therefore the dispatch's own doing.
  Item("FileNew")->setEnabled(false);
  Item("WindowSetDef")->setEnabled(true);
  Item("ViewSidebar")->setText(QStringLiteral("caption"));
  MenuDispatch::EnableMenuItems();
  EXPECT_FALSE(Item("FileNew")->isEnabled());  // not automatic, and no pass of the window
  // This item is enabled automatically, and with no viewer behind the window there is no handler
  // to keep it on.
  EXPECT_FALSE(Item("WindowSetDef")->isEnabled());
  EXPECT_EQ(Item("ViewSidebar")->text(), QStringLiteral("caption"));
  window->close();
}

}  // namespace ViewerTest
