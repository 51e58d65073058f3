// The dynamic menus: Window, favourites, path and recent folders, and their entries.
#include "viewer/FileMenuItem.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/OrvelViewersMng.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerStatusWindowMenuItem.h"

#include "FakeItemStatus.h"
#include "support/FakeViewerServices.h"
#include "ViewerTestSupport.h"

#include "core/InputState.h"
#include "files/OrvelFolderMng.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "osbridge/TrashPlaces.h"
#include "osbridge/VolumeMng.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/WindowOrder.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>

#include <fstream>

namespace fs = std::filesystem;

namespace ViewerTest {

// A picture viewer tab's state, as the picture viewer windows make them.
class PictureTabStatus : public FakeItemStatus {
 public:
  using FakeItemStatus::FakeItemStatus;
  // This name is all that sets the class apart from FakeItemStatus, and a window entry for such a
  // state is expected to reach the picture windows' activate hook.
  QString FullTypeName() const override { return QStringLiteral("PictureViewerStatus"); }
};

// Gives each new state the same fixed name. The window menu test adds no tab to its table by hand,
// so the caption it finds there comes from this provider.
class NamedStatusProvider : public ItemStatusProvider {
 public:
  explicit NamedStatusProvider(QString name) : name_(std::move(name)) {}
  std::shared_ptr<ItemStatus> NewStatus() override { return std::make_shared<PictureTabStatus>(name_); }

 private:
  QString name_;
};

// Builds the bare menus in the shared MenuModel, as the menu builders expect to find them, and
// installs fakes for the picture windows and the search. The menus, the OrvelViewersMng fields and
// the SpFolders caches outlive a single test, so the constructor and the destructor between them
// bring all of these back to a known state.
class DynamicMenusTest : public ViewerFixture {
 protected:
  DynamicMenusTest() {
    SpFolders::DiscardCaches();
    MenuModel& model = MenuModel::Shared();
    QMenu* window = model.AddMenu(QStringLiteral("WindowMenu"), QStringLiteral("Window"));
    model.AddItem(window, QStringLiteral("WindowShowAll"), QStringLiteral("All"), true);
    model.AddItem(window, QStringLiteral("WindowFullScreen"), QStringLiteral("Full"), true);
    // This separator must not survive a rebuild: with no windows open, CreateWindowMenu leaves
    // just the two named items.
    window->addSeparator();
    QMenu* go = model.AddMenu(QStringLiteral("MMove"), QStringLiteral("Go"));
    QMenu* favorite = model.AddSubmenu(go, QStringLiteral("ViewFavorite"), MC::Favorite());
    // Favourites are inserted above this separator, which stays in the menu together with the
    // named item below it.
    favorite->addSeparator();
    model.AddItem(favorite, QStringLiteral("ViewFavoriteFolder"), MC::OpenFavorite(), true);
    QMenu* place = model.AddSubmenu(go, QStringLiteral("ViewPlace"), MC::Location());
    // An entry with an empty path fills the menu beforehand. The path tests count entries from
    // index 0, so CreateDirMenu has to remove it.
    place->addAction(new FileMenuItem(fs::path(), place));
    model.AddSubmenu(go, QStringLiteral("ViewRecentFolder"), MC::RecentFolder());
    // The builders skip work when nothing has changed since the last call. A value left by an
    // earlier test could make them take this test's new, empty menus for up to date.
    OrvelViewersMng::LastDir.clear();
    OrvelViewersMng::LastFavoriteUpdate = 0;
    OrvelViewersMng::MaxRecentMenuCount = 0;
  }
  ~DynamicMenusTest() override {
    // Viewers close first, while the menus still exist. The fakes are members, so they and their
    // scopes are destroyed only after this body and remain installed during the closing.
    CloseAllViewers();
    MenuModel::Shared().Clear();
    // Drops the mount table that PathMenuTest sets, whose file lies in that test's temporary home.
    VolumeMng::SetMountTablePath({});
    SpFolders::DiscardCaches();
  }
  std::shared_ptr<TestSupport::FakePictureWindows> pictureWindows_ =
      std::make_shared<TestSupport::FakePictureWindows>();
  // Declared after the fake it installs: members are destroyed in reverse order, so the
  // installation ends before the fixture lets go of the fake. The same holds for the search pair
  // below.
  ServiceScope pictureWindowsScope_ = PictureWindowsService::Install(pictureWindows_);
  std::shared_ptr<TestSupport::FakeSearch> search_ = std::make_shared<TestSupport::FakeSearch>();
  ServiceScope searchScope_ = SearchService::Install(search_);


  static QMenu* Menu(const char* name) { return MenuModel::Shared().Submenu(QString::fromLatin1(name)); }
  // Each entry as its caption; a separator as "-", a named item as its name.
  static QStringList Entries(QMenu* menu) {
    QStringList entries;
    for (QAction* entry : menu->actions())
      entries << (entry->isSeparator()            ? QStringLiteral("-")
                  : !entry->objectName().isEmpty() ? entry->objectName()
                                                   : entry->text());
    return entries;
  }
  // Tabs follow the order of the names: {"A1", "A2"} gives tab 0 for A1 and tab 1 for A2. The
  // window is not shown; tests that depend on window order call Show themselves.
  std::shared_ptr<ViewerInterface> ViewerWithTabs(std::initializer_list<const char*> folders) {
    auto viewer = ViewerInterface::Create();
    bool first = true;
    for (const char* name : folders) {
      const auto folder = OrvelFolderMng::NewOrvelFolderForMainView(MakeFolder(name));
      if (first)
        viewer->Open(folder);
      else
        viewer->OpenTab(folder);
      first = false;
    }
    return viewer;
  }
  // The state the tab shows at present, which is the object a window entry refers to; tabs count
  // from 0.
  static std::shared_ptr<ItemStatus> TabStatus(const std::shared_ptr<ViewerInterface>& viewer, int64_t tab) {
    return viewer->Status()->StatusTable()->GetAt(tab)->CrStatus();
  }
};

TEST_F(DynamicMenusTest, WindowMenuWithoutWindowsKeepsOnlyItsTwoItems) {
  OrvelViewersMng::CreateWindowMenu();
  EXPECT_EQ(Entries(Menu("WindowMenu")), (QStringList{"WindowShowAll", "WindowFullScreen"}));
}

TEST_F(DynamicMenusTest, WindowMenuListsEveryTabUnderItsKindOfWindow) {
  auto first = ViewerWithTabs({"A1", "A2"});
  auto second = ViewerWithTabs({"B1", "B2", "B3"});
  auto pictures = std::make_shared<ItemStatusTable>(std::make_shared<NamedStatusProvider>("photo.jpg"));
  // The lambda holds its own reference to the table, so the table lives as long as the hook does.
  pictureWindows_->tables = [pictures] { return std::vector<std::shared_ptr<ItemStatusTable>>{pictures}; };

  OrvelViewersMng::CreateWindowMenu();
  OrvelViewersMng::CreateWindowMenu();  // a rebuild replaces, it does not add
  QMenu* menu = Menu("WindowMenu");
  // Indexes used below: 0 and 1 are the fixed items, 2 is the folder heading, 3 and 4 the tabs of
  // the first window, 5 to 7 those of the second, 8 the picture heading and 9 the picture. The
  // indent is part of the caption, so it is compared too.
  EXPECT_EQ(Entries(menu), (QStringList{"WindowShowAll", "WindowFullScreen", MC::Folder(), "    A1", "    A2",
                                        "    B1", "    B2", "    B3", MC::Img(), "    photo.jpg"}));
  const QList<QAction*> entries = menu->actions();
  for (int heading : {2, 8}) {
    EXPECT_FALSE(entries[heading]->isEnabled());
    // Disabling a heading once is not enough: automatic enabling must be off as well, or the next
    // pass over the menus could turn it on.
    EXPECT_FALSE(MenuModel::AutoEnable(entries[heading]));
  }
  for (QAction* entry : entries) EXPECT_FALSE(entry->isChecked());
  // Index 6 is "    B2", the second window's tab with index 1.
  auto* tab = dynamic_cast<ViewerStatusWindowMenuItem*>(entries[6]);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->StRef.lock(), TabStatus(second, 1));
}

TEST_F(DynamicMenusTest, WindowEntryOfAFreedStateIsDisabledAndDoesNothing) {
  auto status = std::make_shared<FakeItemStatus>("gone");
  ViewerStatusWindowMenuItem entry(status);
  entry.EnableMenu();
  EXPECT_TRUE(entry.isEnabled());
  // Frees the state, since the entry holds it only through a weak reference. An open menu
  // therefore never keeps a closed tab alive.
  status.reset();
  entry.EnableMenu();
  EXPECT_FALSE(entry.isEnabled());
  // True here means that nothing was activated; the next test gets false when a tab or picture was
  // chosen.
  EXPECT_TRUE(entry.Action());

  // An entry made without any state is hidden as well as disabled.
  ViewerStatusWindowMenuItem nil(nullptr);
  nil.EnableMenu();
  EXPECT_FALSE(nil.isVisible());
  EXPECT_FALSE(nil.isEnabled());
}

TEST_F(DynamicMenusTest, ChoosingAWindowEntrySelectsTheTabAndBringsTheWindowToTheFront) {
  WindowOrder::Install();
  auto first = ViewerWithTabs({"A1", "A2"});
  auto second = ViewerWithTabs({"B1"});
  first->Show();
  second->Show();
  // Lets the show events arrive before the window order is set by hand.
  QCoreApplication::processEvents();
  WindowOrder::BringToFront(second->ViewerWindow());
  // The second window must really be in front, or the checks below would prove nothing about the
  // first one being raised.
  ASSERT_EQ(FolderViewerMng::GetFrontViewer(), second);
  // Makes A2 current, so that choosing the entry of tab 0 has to switch the tab.
  first->Status()->StatusTable()->ChangeStack(1);

  ViewerStatusWindowMenuItem entry(TabStatus(first, 0));
  EXPECT_FALSE(entry.Action());
  EXPECT_EQ(first->Status()->StatusTable()->CrIndex(), 0);
  EXPECT_EQ(WindowOrder::FrontToBack().front(), first->ViewerWindow());
  EXPECT_EQ(FolderViewerMng::GetFrontViewer(), first);

  // A picture viewer's state goes to the picture viewers.
  std::vector<std::shared_ptr<ItemStatus>> activated;
  pictureWindows_->activate = [&](const std::shared_ptr<ItemStatus>& status) {
    activated.push_back(status);
    return true;
  };
  // Kept in a variable because the entry alone would not keep the state alive.
  auto picture = std::make_shared<PictureTabStatus>("photo.jpg");
  EXPECT_FALSE(ViewerStatusWindowMenuItem(picture).Action());
  EXPECT_EQ(activated, (std::vector<std::shared_ptr<ItemStatus>>{picture}));
}

// On a real window system the chosen window also becomes the active one.
class WindowMenuX11 : public DynamicMenusTest {};

TEST_F(WindowMenuX11, ChoosingAWindowEntryActivatesItsWindow) {
  WindowOrder::Install();
  auto first = ViewerWithTabs({"A1"});
  auto second = ViewerWithTabs({"B1"});
  first->Show();
  second->Show();
  second->ViewerWindow()->activateWindow();
  // Activation is a request that the window system answers later, hence the polling. The second
  // window has to be active first, so that the final check sees a real change.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return QApplication::activeWindow() == second->ViewerWindow(); }));

  ViewerStatusWindowMenuItem(TabStatus(first, 0)).Action();
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return QApplication::activeWindow() == first->ViewerWindow(); }));
  EXPECT_EQ(FolderViewerMng::GetFrontViewer(), first);
}

TEST_F(DynamicMenusTest, ActivatingAStateNoViewerHoldsIsLogged) {
  auto stray = std::make_shared<FakeItemStatus>("stray");
  EXPECT_FALSE(FolderViewerMng::ActivateViewerForStatus(stray));
  // Both levels report the failure, the inner search first. The text holds the display name
  // "stray", not the debug string "<stray>".
  EXPECT_EQ(log_.Take(QStringLiteral("!")),
            (QStringList{"!ViewerMng|Fail to get viewer for Status=stray", "!PVM|fail for ActivateViewerForStatus: st=stray"}));
}

TEST_F(DynamicMenusTest, FavouritesListExistingItemsLastFirstAndRebuildOnlyOnChange) {
  const fs::path a = MakeFolder("A"), b = MakeFolder("B"), c = MakeFolder("C");
  ASSERT_EQ(SpFolders::Favorite()->MoveFInto({a, b, c}), 0);
  // B stays among the favourites but its folder is gone, so the menu must leave it out. The others
  // appear in reverse order of adding: C, then A.
  fs::remove(b);

  OrvelViewersMng::CreateFavoriteMenu();
  QMenu* menu = Menu("ViewFavorite");
  EXPECT_EQ(Entries(menu), (QStringList{"C", "A", "-", "ViewFavoriteFolder"}));
  EXPECT_EQ(dynamic_cast<FileMenuItem*>(menu->actions()[0])->Item(), c);

  // A QPointer turns null when its action is deleted. A plain pointer could match by chance if a
  // rebuilt entry got the same address.
  QPointer<QAction> top = menu->actions()[0];
  OrvelViewersMng::CreateFavoriteMenu();
  EXPECT_EQ(menu->actions()[0], top.data());  // nothing rebuilt

  fs::remove(a);
  const fs::path pickup = SpFolders::Favorite()->TrueFolderItem();
  // Moves the favourites folder's time on by 5 seconds, so the change is noticed even where file
  // times are coarse.
  fs::last_write_time(pickup, fs::last_write_time(pickup) + std::chrono::seconds(5));
  OrvelViewersMng::CreateFavoriteMenu();
  EXPECT_EQ(Entries(menu), (QStringList{"C", "-", "ViewFavoriteFolder"}));
}

TEST_F(DynamicMenusTest, RecentMenuExaminesTheFirstFifteenEntriesAndShowsThoseThatExist) {
  std::vector<fs::path> history;
  for (int i = 0; i < 40; ++i) history.push_back(MakeFolder(QString::asprintf("f%02d", i).toUtf8().constData()));
  // f02 is missing but still uses up one of the 15 places: the menu shows 14 entries up to f14,
  // and f15 does not move up to fill the gap.
  fs::remove(history[2]);
  std::vector<int64_t> asked;
  search_->historyCount = [&] { return static_cast<int64_t>(history.size()); };
  search_->historyPath = [&](int64_t i) {
    asked.push_back(i);
    // at() throws for an index past the end, so asking beyond historyCount would not go unnoticed.
    return history.at(static_cast<size_t>(i));
  };

  OrvelViewersMng::CreateRecentMenu();
  EXPECT_EQ(OrvelViewersMng::MaxRecentMenuCount, 15);
  QStringList expected;
  for (int i : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}) expected << QString::asprintf("f%02d", i);
  EXPECT_EQ(Entries(Menu("ViewRecentFolder")), expected);

  // The hooks hold history by reference and see the shorter list at once. With 5 entries exactly
  // the indexes 0 to 4 are asked for, and the missing f02 leaves 4 in the menu.
  history.resize(5);
  asked.clear();
  OrvelViewersMng::CreateRecentMenu();
  EXPECT_EQ(asked, (std::vector<int64_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Menu("ViewRecentFolder")->actions().size(), 4);
}

TEST_F(DynamicMenusTest, RecentMenuLeavesOutFoldersBesideTheProgram) {
  QTemporaryDir besideProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/recent-XXXXXX"));
  ASSERT_TRUE(besideProgram.isValid());
  const fs::path mine = MakeFolder("mine");
  // Both folders exist, so the first can be left out only because of where it lies.
  const std::vector<fs::path> history = {fs::path(QFile::encodeName(besideProgram.path()).toStdString()), mine};
  search_->historyCount = [&] { return int64_t{2}; };
  search_->historyPath = [&](int64_t i) { return history.at(static_cast<size_t>(i)); };
  OrvelViewersMng::CreateRecentMenu();
  EXPECT_EQ(Entries(Menu("ViewRecentFolder")), QStringList{"mine"});
}

TEST_F(DynamicMenusTest, RecentMenuNamesTheTrashByItsName) {
  const fs::path trash = TrashPlaces::HomeTrash();
  fs::create_directories(trash / "files");
  const fs::path mine = MakeFolder("mine");
  const std::vector<fs::path> history = {trash / "files", mine, trash};
  search_->historyCount = [&] { return int64_t{3}; };
  search_->historyPath = [&](int64_t i) { return history.at(static_cast<size_t>(i)); };
  OrvelViewersMng::CreateRecentMenu();
  // The trash and its "files" folder both get the trash's name, and equal captions are not merged.
  EXPECT_EQ(Entries(Menu("ViewRecentFolder")), (QStringList{MC::Trash(), "mine", MC::Trash()}));
}

class PathMenuTest : public DynamicMenusTest {
 protected:
  // A volume mounted at <home>/disk holding home/me with Pictures, pictures, .cache, a
  // hidden-listed folder, a file and a link to a folder elsewhere.
  PathMenuTest() {
    disk_ = MakeFolder("disk");
    me_ = disk_ / "home" / "me";
    for (const char* name : {"Pictures", "pictures", ".cache", "Secret", "Zoo"}) fs::create_directories(me_ / name);
    // One name per line: this hides Secret from the list without a leading dot, while .cache is
    // hidden by its dot.
    std::ofstream(me_ / ".hidden") << "Secret\n";
    std::ofstream(me_ / "notes.txt") << "x";
    fs::create_directory_symlink(MakeFolder("elsewhere"), me_ / "Linked");
    const fs::path table = home_.Path() / "mountinfo";
    // Lines in the form of Linux's mountinfo: mount id, parent id, device, root, mount point,
    // options, then file system type and source after the dash. The second line has 27 as its
    // parent, so the disk hangs below "/". The temporary stream is closed at the end of the
    // statement, before the table is read.
    std::ofstream(table) << "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
                         << "50 27 8:1 / " << disk_.native() << " rw - ext4 /dev/sdb1 rw\n";
    VolumeMng::SetMountTablePath(table);
  }
  fs::path disk_, me_;
};

TEST_F(PathMenuTest, ListsTheComputerTheParentsAndTheFoldersBeside) {
  OrvelViewersMng::CreateDirMenu(me_ / "Pictures");
  QMenu* menu = Menu("ViewPlace");
  const QString diskName = FileFacts::DisplayName(disk_);
  // The parents run from the computer down to "me", each indented further than the one above.
  // Below them are the folders beside the item, with capitals sorted before small letters: Linked
  // (shown as elsewhere), Pictures, Zoo, pictures. The file, .cache and Secret are absent.
  EXPECT_EQ(Entries(menu), (QStringList{MC::Path(), "      " + MC::Computer(), "          " + diskName,
                                        "             home", "                me", MC::FoldersInSamePath(),
                                        "    elsewhere", "    Pictures", "    Zoo", "    pictures"}));
  const QList<QAction*> entries = menu->actions();
  // The shortcut belongs to the direct parent alone, here "me" at index 4.
  EXPECT_EQ(entries[4]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_AsciiCircum));
  EXPECT_TRUE(entries[3]->shortcut().isEmpty());
  // Index 7 is Pictures, the item itself and the one entry with a check mark.
  for (int i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i]->isChecked(), i == 7) << i;
  // A link ("Linked") is listed in its place among the names, as its target.
  EXPECT_EQ(dynamic_cast<FileMenuItem*>(entries[6])->Item(), fs::canonical(me_ / "Linked"));
  EXPECT_EQ(dynamic_cast<FileMenuItem*>(entries[1])->Item(), FolderViewerMng::ViewerMng_Computerfolder());
  EXPECT_EQ(OrvelViewersMng::LastDir, me_ / "Pictures");

  // The same item again: nothing rebuilt.
  QPointer<QAction> heading = entries[0];
  OrvelViewersMng::CreateDirMenu(me_ / "Pictures");
  EXPECT_EQ(menu->actions()[0], heading.data());
  // The same letters in other capitals name another folder.
  OrvelViewersMng::CreateDirMenu(me_ / "pictures");
  // The old heading was deleted, which proves the rebuild; the check mark moves from index 7 to
  // index 9.
  EXPECT_TRUE(heading.isNull());
  EXPECT_TRUE(menu->actions().value(9)->isChecked());
  EXPECT_FALSE(menu->actions().value(7)->isChecked());
}

TEST_F(PathMenuTest, AVolumeRootAPictureFileAndAMissingItem) {
  OrvelViewersMng::CreateDirMenu(disk_);
  // A volume root has just the computer above it, and no folders are listed beside it.
  EXPECT_EQ(Entries(Menu("ViewPlace")), (QStringList{MC::Path(), "      " + MC::Computer()}));

  OrvelViewersMng::CreateDirMenu(me_ / "notes.txt");
  const QStringList entries = Entries(Menu("ViewPlace"));
  // A file gives the same 10 entries as a folder in its place, but none is checked, because files
  // are not listed. ASSERT, since index 4 is read next.
  ASSERT_EQ(entries.size(), 10);
  EXPECT_EQ(entries[4], "                me");
  EXPECT_EQ(Menu("ViewPlace")->actions()[4]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_AsciiCircum));
  for (QAction* entry : Menu("ViewPlace")->actions()) EXPECT_FALSE(entry->isChecked());

  OrvelViewersMng::CreateDirMenu(me_ / "gone");
  EXPECT_TRUE(Menu("ViewPlace")->actions().isEmpty());
  // Clearing LastDir along with the menu keeps an emptied menu from being taken for a finished one
  // on the next call.
  EXPECT_TRUE(OrvelViewersMng::LastDir.empty());
}

TEST_F(PathMenuTest, TheTrashHasTheComputerAboveItAndTheVolumesBesideIt) {
  const fs::path trash = TrashPlaces::HomeTrash();
  fs::create_directories(trash);
  OrvelViewersMng::CreateDirMenu(trash);
  QMenu* menu = Menu("ViewPlace");
  // Here the computer stands above the heading instead of below it, and the folders beside are the
  // two volumes of the fixture's mount table. As direct parent the computer also takes the
  // shortcut.
  EXPECT_EQ(Entries(menu), (QStringList{"      " + MC::Computer(), MC::Path(),
                                        "    " + OrvelFolderMng::NewOrvelFolder(trash)->DisplayName(),
                                        MC::FoldersInSamePath(), "    " + FileFacts::DisplayName("/"),
                                        "    " + FileFacts::DisplayName(disk_)}));
  EXPECT_EQ(menu->actions()[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_AsciiCircum));
}

TEST_F(DynamicMenusTest, FileEntryOpensAFolderInTheFrontWindowAndOtherItemsByKind) {
  WindowOrder::Install();
  const fs::path other = MakeFolder("Other", {"a.txt"});
  auto viewer = ViewerWithTabs({"Start"});
  viewer->Show();
  QCoreApplication::processEvents();
  std::vector<fs::path> byKind;
  // Records what is opened by kind. An empty list later shows that the folder window handled the
  // item itself.
  const ServiceScope opener = TestSupport::InstallOpenFolderItem([&](const fs::path& item) {
    byKind.push_back(item);
    return OrvelViewersMng::OpenResult::Handled;
  });

  FileMenuItem folder(other);
  EXPECT_EQ(folder.text(), "Other");
  EXPECT_TRUE(folder.Action());
  EXPECT_EQ(viewer->Folder()->TrueFolderItem(), other);
  EXPECT_TRUE(byKind.empty());

  // With Alt the front window sends the folder to a new window, and nothing opens it again.
  auto keys = std::make_shared<FakeInputState>();
  keys->modifiers = Qt::AltModifier;
  InputState::Install(keys);
  // The key state is shared by the whole process; left in place, Alt would seem held down in later
  // tests.
  TestSupport::OnExit restoreKeys([] { InputState::Install(nullptr); });
  const fs::path third = MakeFolder("Third");
  EXPECT_TRUE(FileMenuItem(third).Action());
  // ASSERT, since the viewer with index 1 is read next.
  ASSERT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 2);
  EXPECT_EQ(FolderViewerMng::ViewerMng_GetViewerAtIndex(1)->Folder()->TrueFolderItem(), third);
  EXPECT_EQ(viewer->Folder()->TrueFolderItem(), other);
  EXPECT_TRUE(byKind.empty());

  FileMenuItem file(other / "a.txt");
  EXPECT_TRUE(file.Action());
  EXPECT_EQ(byKind, std::vector<fs::path>{other / "a.txt"});

  // No folder window shown: the folder opens by its kind.
  for (int64_t i = 0; i < FolderViewerMng::ViewerMng_CountViewer(); ++i)
    FolderViewerMng::ViewerMng_GetViewerAtIndex(i)->ViewerWindow()->hide();
  EXPECT_TRUE(FileMenuItem(third).Action());
  EXPECT_EQ(byKind, (std::vector<fs::path>{other / "a.txt", third}));

  // The path does not exist when the entry is made, so enabling the menu hides the entry instead
  // of just greying it.
  FileMenuItem missing(other / "gone");
  missing.EnableMenu();
  EXPECT_FALSE(missing.isVisible());
  EXPECT_FALSE(missing.isEnabled());
}

TEST_F(DynamicMenusTest, FileEntryHoldsItsPathInItsTagAndOpensFoldersInTheFrontmostFolderWindow) {
  WindowOrder::Install();
  MenuDispatch::Install();
  const fs::path other = MakeFolder("Other", {"a.png"});
  const fs::path doomed = MakeFolder("Doomed");
  auto viewer = ViewerWithTabs({"Start", "Second"});
  viewer->Show();
  // A picture viewer window stands in front of the folder window.
  QWidget pictureWindow;
  pictureWindow.show();
  WindowOrder::BringToFront(&pictureWindow);
  // The test needs a window without folders in front: a folder must then go to the frontmost
  // folder window, not simply to the frontmost window.
  ASSERT_EQ(WindowOrder::FrontToBack().front(), &pictureWindow);
  std::vector<fs::path> byKind;
  const ServiceScope opener = TestSupport::InstallOpenFolderItem([&](const fs::path& item) {
    byKind.push_back(item);
    return OrvelViewersMng::OpenResult::Handled;
  });
  QMenu* place = Menu("ViewPlace");
  // The entries are created with the menu as parent, so they need no delete here.
  auto entry = [place](const fs::path& item) {
    auto* made = new FileMenuItem(item, place);
    place->addAction(made);
    return made;
  };

  FileMenuItem* missing = entry(other / "gone");
  // Doomed still exists at this moment, unlike "gone" above. Existence is looked at when the entry
  // is made, so removing the folder afterwards leaves this entry enabled.
  FileMenuItem* gone = entry(doomed);
  EXPECT_EQ(MenuModel::Tag(gone).ToText(), QByteArray::fromStdString(doomed.native()));
  fs::remove_all(doomed);
  // The second pass shows that the hidden entry, which by then has neither text nor tag, stays
  // that way.
  for (int pass = 0; pass < 2; ++pass) {
    MenuDispatch::EnableMenuItems();
    EXPECT_FALSE(missing->isVisible());
    EXPECT_FALSE(missing->isEnabled());
    EXPECT_TRUE(missing->text().isEmpty());
    EXPECT_TRUE(MenuModel::Tag(missing).IsNil());
    EXPECT_TRUE(gone->isEnabled()) << "whether the item still exists is not asked again";
  }
  gone->trigger();
  // The path is no folder any more, so it goes to the opener by kind and the folder window is left
  // alone.
  EXPECT_EQ(byKind, std::vector<fs::path>{doomed});

  entry(other)->trigger();
  EXPECT_EQ(viewer->Folder()->TrueFolderItem(), other);
  // Still the two tabs Start and Second: the folder replaced what the current tab showed and did
  // not add a third.
  EXPECT_EQ(viewer->Status()->StatusTable()->StackCount(), 2);
  EXPECT_EQ(viewer->Status()->StatusTable()->CrIndex(), 1) << "shown in the current tab";
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);

  // Even with the folder window in front, a file is opened by its kind and the window keeps its
  // folder.
  WindowOrder::BringToFront(viewer->ViewerWindow());
  entry(other / "a.png")->trigger();
  EXPECT_EQ(byKind, (std::vector<fs::path>{doomed, other / "a.png"}));
  EXPECT_EQ(viewer->Folder()->TrueFolderItem(), other);
}

}  // namespace ViewerTest
