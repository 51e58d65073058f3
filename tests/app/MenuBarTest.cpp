// The menu bar: its built tree, its shortcuts, its one build, its windows and its item classes.
#include "app/App.h"
#include "app/LabelMenu.h"
#include "app/AppMenuEnabling.h"
#include "app/MIAutoHidden.h"
#include "app/Menu.h"
#include "app/QuitMenuItem.h"

#include "browser/BrowserRegistration.h"
#include "browser/WinTabFolderView.h"
#include "core/Exceptions.h"
#include "files/OrvelFolder.h"
#include "support/TestSupport.h"
#include "tasks/TaskMng.h"
#include "viewer/ViewerCommandsSupport.h"
#include "viewer/ViewerServices.h"
#include "widgets/BallonViewer.h"
#include "messages/MC.h"
#include "themes/MITheme.h"
#include "themes/ThemeAppHooks.h"
#include "viewer/FileMenuItem.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/MenuWindowIF.h"
#include "widgets/PictureFilterMenu.h"
#include "widgets/WindowOrder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <QTranslator>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

namespace MenuBarTesting {

// Every item of a menu and its submenus, depth first, the menu's own item first.
void CollectItems(QMenu* menu, std::vector<QAction*>& items) {
  // A submenu is added by its own recursive call through menuAction(), so the loop pushes only
  // actions without a menu. Pushing both would count each submenu twice.
  items.push_back(menu->menuAction());
  for (QAction* action : menu->actions()) {
    if (action->menu())
      CollectItems(action->menu(), items);
    else
      items.push_back(action);
  }
}

// The tops come in bar order, each followed by its contents, so comparisons with a fixed list of
// names can rely on the order.
std::vector<QAction*> AllItems() {
  std::vector<QAction*> items;
  for (QMenu* menu : MenuModel::Shared().Menus()) CollectItems(menu, items);
  return items;
}

// Lists the direct entries only, without going into nested submenus. The name must belong to a
// menu in the built model, because the result is used without a null check. Top menus such as
// WindowMenu are found this way too.
QStringList NamesIn(const QString& submenu) {
  QStringList names;
  for (QAction* action : MenuModel::Shared().Submenu(submenu)->actions()) names << action->objectName();
  return names;
}

// Every catalogue lookup answers "<key&>": a language in which every catalogue caption differs,
// and holds an "&" that must not become a mnemonic.
class MarkingTranslator : public QTranslator {
 public:
  // No catalogue file is loaded, so the base class would report itself empty and
  // installTranslator() would return false.
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
    // The view compares the text of the context, not its pointer. Other contexts get a null
    // string, which tells Qt that this translator has no answer. The source "MC.File" becomes
    // "<MC.File&>".
    return QByteArrayView(context) == "MC" ? QStringLiteral("<%1&>").arg(QString::fromLatin1(source)) : QString();
  }
};

// A folder window as far as the menus see it: the bar installed, its handlers and its part of
// the enabling pass.
class MenuWindow : public QMainWindow, public MenuWindowIF {
 public:
  // Installing also builds the bar when the model is empty. The tests that begin with
  // FrontWindow() count on that and look items up without calling Menu::Menu() first.
  MenuWindow() { Menu::InstallIn(this); }
  // Hands out the member itself, so a handler that a test adds after the window is shown still
  // takes part in the next dispatch.
  const MenuHandlerTable& MenuHandlers() const override { return table; }
  void EnableMenuItems() override {
    if (pass) pass();
  }
  MenuHandlerTable table;
  // May stay empty; the window then leaves the items as the rest of the enabling pass set them.
  std::function<void()> pass;
};

// The model, the application's handler table, the quit procedure and the view theme are shared by
// the whole process. The fixture therefore resets them on both sides of a test, so that no test
// depends on the one before.
class MenuBarTest : public testing::Test {
 protected:
  void SetUp() override {
    WindowOrder::Install();
    // Menu::Menu() returns a bar that is already built, so a bar left in the model would keep the
    // test from building its own.
    MenuModel::Shared().Clear();
    MenuDispatch::ApplicationTable() = MenuHandlerTable();
    // Counts quits in place of ending the test process when Ctrl+Q is pressed.
    App::SetQuitProcedure([this] { ++quits; });
  }
  // The watcher, the quit procedure and the handlers hold references to locals of the test or to
  // the fixture, so they are dropped here. The windows go before the model is cleared, because
  // their menu bars show the model's actions.
  void TearDown() override {
    Menu::SetBuilderWatcher(nullptr);
    App::SetQuitProcedure(nullptr);
    App::SetViewTheme(nullptr);
    MenuDispatch::ApplicationTable() = MenuHandlerTable();
    windows.clear();
    MenuModel::Shared().Clear();
  }

  // An index below 0 looks up by name alone; 0 or more picks one element of an array of items that
  // share a name. An unknown name gives null.
  static QAction* Item(const char* name, int64_t index = -1) {
    const QString key = QString::fromLatin1(name);
    return index < 0 ? MenuModel::Shared().Item(key) : MenuModel::Shared().Item(key, index);
  }

  // A shown window in front.
  MenuWindow* FrontWindow() {
    // The vector holds pointers, so a window handed out earlier keeps its address when a second
    // one is added.
    windows.push_back(std::make_unique<MenuWindow>());
    MenuWindow* window = windows.back().get();
    window->show();
    window->activateWindow();
    // Qt delivers shortcuts to the active window only, so key presses sent before this point could
    // be lost.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    WindowOrder::BringToFront(window);
    return window;
  }

  int quits = 0;
  std::vector<std::unique_ptr<MenuWindow>> windows;
};

TEST_F(MenuBarTest, TheBuiltBarHoldsEightMenusOfEveryItemWithItsSettings) {
  MenuModel& model = Menu::Menu();

  QStringList tops;
  QStringList captions;
  std::vector<int> counts;
  for (QMenu* menu : model.Menus()) {
    tops << menu->menuAction()->objectName();
    captions << menu->title();
    std::vector<QAction*> items;
    CollectItems(menu, items);
    counts.push_back(static_cast<int>(items.size()));
  }
  EXPECT_EQ(tops, QStringList({"UntitledMenu23", "UntitledMenu20", "View", "MMove", "PicMenu", "Option", "WindowMenu",
                               "UntitledMenu1"}));
  // Seven titles come from the catalogue. The last one is a fixed text and stays the same in any
  // language.
  EXPECT_EQ(captions, QStringList({MC::File(), MC::Edit(), MC::View(), MC::Go(), MC::Img(), MC::Option(), MC::Window(),
                                   QStringLiteral("Help")}));
  // Each count takes in the menu's own item, its separators and everything in its submenus. The
  // eight add up to 171, the total checked below.
  EXPECT_EQ(counts, (std::vector<int>{46, 16, 30, 18, 37, 15, 4, 5}));

  const std::vector<QAction*> items = AllItems();
  QSet<QString> names;
  QList<QKeySequence> shortcuts;
  int autoEnabled = 0;
  int separators = 0;
  for (QAction* item : items) {
    names.insert(item->objectName());
    EXPECT_TRUE(item->isVisible()) << item->objectName().toStdString();
    EXPECT_FALSE(item->isCheckable()) << item->objectName().toStdString();
    EXPECT_TRUE(MenuModel::Tag(item).IsNil()) << item->objectName().toStdString();
    EXPECT_TRUE(item->icon().isNull()) << item->objectName().toStdString();
    // The bool adds 1 for each item that has the setting.
    autoEnabled += MenuModel::AutoEnable(item);
    if (item->isSeparator()) {
      ++separators;
      EXPECT_TRUE(item->shortcut().isEmpty());
      EXPECT_TRUE(item->text().isEmpty());
      // Separators carry a name although they show no text, so the model lookup further down finds
      // them like the other items.
      EXPECT_FALSE(item->objectName().isEmpty());
    }
    if (!item->shortcut().isEmpty()) shortcuts << item->shortcut();
  }
  EXPECT_EQ(items.size(), 171u);
  // Nine fewer than the 171 items, because array elements share a name: the eight FileLabelItem
  // entries count once (7 fewer) and the three FileExchangeTo entries count once (2 fewer).
  EXPECT_EQ(names.size(), 162);
  EXPECT_EQ(autoEnabled, 37);
  EXPECT_EQ(separators, 33);
  EXPECT_EQ(shortcuts.size(), 53);
  // Qt treats a shortcut shared by two enabled actions as ambiguous and triggers neither, so a
  // duplicate would silently disable both commands.
  EXPECT_EQ(QSet<QKeySequence>(shortcuts.begin(), shortcuts.end()).size(), 53) << "no two items share a shortcut";
  // Every item is found by its name (and index) in the model.
  for (QAction* item : items) {
    // A negative index marks an item that is not part of an array; it has to be found by its name
    // alone.
    const int64_t index = MenuModel::Index(item);
    EXPECT_EQ(index < 0 ? model.Item(item->objectName()) : model.Item(item->objectName(), index), item)
        << item->objectName().toStdString();
  }

  // The arrays stand in their order.
  std::vector<int64_t> labelIndexes;
  QStringList labelCaptions;
  for (QAction* action : model.Submenu(QStringLiteral("FileLabel"))->actions()) {
    labelIndexes.push_back(MenuModel::Index(action));
    labelCaptions << action->text();
  }
  // The -1 is the separator between the "none" entry at index 0 and the labels, which run
  // downwards from 7 to 1. Position in the menu and index therefore differ.
  EXPECT_EQ(labelIndexes, (std::vector<int64_t>{0, -1, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(labelCaptions, QStringList({MC::None(), "", "(Label 7)", "(Label 6)", "(Label 5)", "(Label 4)",
                                        "(Label 3)", "(Label 2)", "(Label 1)"}));
  std::vector<int64_t> exchange;
  for (QAction* action : model.Submenu(QStringLiteral("FileExport"))->actions())
    if (action->objectName() == "FileExchangeTo") exchange.push_back(MenuModel::Index(action));
  EXPECT_EQ(exchange, (std::vector<int64_t>{0, 1, 2}));

  // The items that are filled or replaced at run time, as built.
  auto* place = dynamic_cast<FileMenuItem*>(Item("MPlaceDir", 0));
  // The element built at index 0 is a placeholder: it has a caption but no file behind it yet.
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->text(), QStringLiteral("(Place)"));
  EXPECT_TRUE(place->Item().empty());
  EXPECT_EQ(NamesIn(QStringLiteral("ViewPlace")), QStringList({"MPlaceDir"}));
  for (const char* empty : {"ViewTheme", "ViewRecentFolder", "MOptionOpenWith"})
    EXPECT_TRUE(model.Submenu(QString::fromLatin1(empty))->actions().isEmpty()) << empty;
  auto* theme = dynamic_cast<MITheme*>(Item("ViewTheme"));
  ASSERT_NE(theme, nullptr);
  // The build also hands the theme item to App, and it must be the same object that stands in the
  // menu.
  EXPECT_EQ(App::ViewTheme(), theme);
  EXPECT_EQ(NamesIn(QStringLiteral("WindowMenu")), QStringList({"WindowShowAll", "WindowFullScreen", "UntitledMenu0"}));
  EXPECT_EQ(NamesIn(QStringLiteral("MPicFilter")), QStringList({"MPicFilterItem", "UntitledMenu5", "MPicFilterEdit"}));
  EXPECT_NE(dynamic_cast<PictureFilterMenu*>(Item("MPicFilterItem", 0)), nullptr);
  auto* closeAll = dynamic_cast<MIAutoHidden*>(Item("FileCloseAll"));
  ASSERT_NE(closeAll, nullptr);
  // With an empty DefaultText the item never puts its caption back, so a caption set by a window
  // stays after the item is hidden.
  EXPECT_TRUE(closeAll->DefaultText.isEmpty());
  EXPECT_EQ(closeAll->text(), MC::CloseAll());

  // The role items stay where they are built.
  EXPECT_NE(dynamic_cast<QuitMenuItem*>(Item("FileQuit")), nullptr);
  // On macOS Qt moves items with these roles into the application menu. Here they must keep the
  // place where the builders put them.
  EXPECT_EQ(Item("FileQuit")->menuRole(), QAction::QuitRole);
  EXPECT_EQ(Item("MAppPref")->menuRole(), QAction::PreferencesRole);
  EXPECT_EQ(Item("AppleAbout")->menuRole(), QAction::AboutRole);
  EXPECT_EQ(NamesIn(QStringLiteral("UntitledMenu1")).first(), QStringLiteral("AppleAbout"));
}

TEST_F(MenuBarTest, OnlyTheCatalogueCaptionsFollowTheLanguageOfTheBuild) {
  Menu::Menu();
  QMap<QString, QString> plain;
  // The index is part of the key because array elements share a name: label 7 becomes
  // "FileLabelItem7", and an item outside an array ends in "-1", as in "FileQuit-1".
  for (QAction* item : AllItems()) plain[item->objectName() + QString::number(MenuModel::Index(item))] = item->text();
  // Without this the second Menu::Menu() would return the bar with the plain captions and the
  // translator would never be asked.
  MenuModel::Shared().Clear();

  MarkingTranslator translator;
  ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
  Menu::Menu();
  // Captions are read while the bar is built, so the items keep the marked texts after the
  // translator has gone.
  QCoreApplication::removeTranslator(&translator);

  QStringList unchanged;
  for (QAction* item : AllItems()) {
    const QString key = item->objectName() + QString::number(MenuModel::Index(item));
    // Separators have an empty text in both builds and would otherwise be listed as unchanged.
    if (item->isSeparator()) continue;
    if (item->text() == plain.value(key))
      unchanged << key;
    else
      EXPECT_TRUE(item->text().startsWith(QStringLiteral("<MC.")) && item->text().endsWith(QStringLiteral("&&>")))
          << key.toStdString();
  }
  // The list follows the depth-first order of AllItems(). FileLabelItem0 is absent because its
  // caption comes from the catalogue, and "UntitledMenu1-1" is the Help menu itself with index -1.
  EXPECT_EQ(unchanged, QStringList({"FileLabelItem7", "FileLabelItem6", "FileLabelItem5", "FileLabelItem4",
                                    "FileLabelItem3", "FileLabelItem2", "FileLabelItem1", "MPlaceDir0",
                                    "MPicFilterItem0", "MPicFilterEdit-1", "UntitledMenu1-1"}));
  EXPECT_EQ(Item("UntitledMenu1")->text(), QStringLiteral("Help"));
  EXPECT_EQ(Item("MPicFilterEdit")->text(), QStringLiteral("カスタムフィルタ..."));
  EXPECT_EQ(Item("FileNew")->text(), QStringLiteral("<MC.NewFolderViewer&&>"));
  EXPECT_EQ(MenuModel::Shared().Menus().front()->title(), QStringLiteral("<MC.File&&>"));
}

TEST(MenuShortcutTest, TheNotationMapsCmdToCtrlAndOptionToAlt) {
  // The key is whatever follows the last modifier, even when it is a plus sign: "Cmd++" means Ctrl
  // and the plus key. An empty notation gives an empty sequence, meaning no shortcut.
  const struct {
    const char* notation;
    QKeySequence keys;
  } cases[] = {
      {"Cmd+Shift+Option+L", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_L)},
      {"Cmd+Option+W", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W)},
      {"Cmd+Shift+Z", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
      {"Cmd++", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
      {"Cmd+-", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
      {"Cmd+=", QKeySequence(Qt::CTRL | Qt::Key_Equal)},
      {"Cmd+*", QKeySequence(Qt::CTRL | Qt::Key_Asterisk)},
      {"Cmd+,", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
      {"Cmd+/", QKeySequence(Qt::CTRL | Qt::Key_Slash)},
      {"Cmd+[", QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)},
      {"Cmd+]", QKeySequence(Qt::CTRL | Qt::Key_BracketRight)},
      {"Cmd+0", QKeySequence(Qt::CTRL | Qt::Key_0)},
      {"", QKeySequence()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Menu::KeySequenceOf(QString::fromUtf8(c.notation)), c.keys) << c.notation;
  // In turn: no key, a lower-case key, an unknown modifier name, modifiers out of order, and two
  // characters as the key. Each one throws and none yields a partly read shortcut.
  for (const char* wrong : {"Cmd+", "Cmd+a", "Ctrl+A", "Option+Cmd+A", "Cmd+AB"})
    EXPECT_THROW(Menu::KeySequenceOf(QString::fromLatin1(wrong)), RuntimeException) << wrong;
}

TEST_F(MenuBarTest, TheBarIsBuiltOnceAndAFailedBuildKeepsNothing) {
  std::vector<int> builders;
  Menu::SetBuilderWatcher([&builders](int builder) { builders.push_back(builder); });
  MenuModel& first = Menu::Menu();
  QAction* fileNew = Item("FileNew");
  EXPECT_EQ(&Menu::Menu(), &first);
  // The same pointer shows that the second call did not rebuild the items; items that windows
  // already hold would be lost by a rebuild.
  EXPECT_EQ(Item("FileNew"), fileNew);
  EXPECT_EQ(builders, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

  MenuModel::Shared().Clear();
  builders.clear();
  Menu::SetBuilderWatcher([&builders](int builder) {
    builders.push_back(builder);
    // Throwing from the watcher stops the build part-way: builders 0 to 2 have run and 4 to 7 are
    // never reached.
    if (builder == 3) throw RuntimeException(QStringLiteral("failed on purpose"));
  });
  EXPECT_THROW(Menu::Menu(), RuntimeException);
  EXPECT_EQ(builders, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(MenuModel::Shared().Menus().empty());
  EXPECT_EQ(Item("FileNew"), nullptr);
  // The theme item goes with the abandoned build, so App must not keep a pointer to it.
  EXPECT_EQ(App::ViewTheme(), nullptr);

  Menu::SetBuilderWatcher(nullptr);
  Menu::Menu();
  // A failed build does not block the next one, which starts from an empty model and comes out
  // complete with no items left over.
  EXPECT_EQ(AllItems().size(), 171u);
  EXPECT_EQ(MenuModel::Shared().Menus().size(), 8u);
}

TEST_F(MenuBarTest, WindowsShowTheSameItemsAndShortcutsReachTheirCommands) {
  MenuWindow* back = FrontWindow();
  MenuWindow* front = FrontWindow();
  // The lists are equal because both bars hold the same QAction objects. A state set through one
  // window therefore shows in the other, as the toolbar item demonstrates next.
  EXPECT_EQ(back->menuBar()->actions(), front->menuBar()->actions());
  EXPECT_EQ(back->menuBar()->actions().size(), 8);
  // The View menu is third on the bar, and ViewToolbar is its second entry, which is why the other
  // window is checked at index 1.
  QMenu* view = back->menuBar()->actions()[2]->menu();
  QAction* toolbar = nullptr;
  for (QAction* action : view->actions())
    if (action->objectName() == "ViewToolbar") toolbar = action;
  ASSERT_NE(toolbar, nullptr);
  toolbar->setVisible(false);
  EXPECT_FALSE(front->menuBar()->actions()[2]->menu()->actions()[1]->isVisible());

  // The window enables what a folder window enables; the application answers FileNew.
  int fileNew = 0;
  std::vector<int64_t> selectAll;
  MenuDispatch::ApplicationTable().Add(QStringLiteral("FileNew"), [&fileNew] { return bool(++fileNew); });
  // The handler receives the index of the chosen item. EditSelectAll is not an array element, so
  // -1 is expected.
  front->table.Add(QStringLiteral("EditSelectAll"), [&selectAll](int64_t index) {
    selectAll.push_back(index);
    return true;
  });
  // A disabled action ignores its shortcut, so the window's pass has to enable both commands
  // before the key presses can reach the handlers.
  front->pass = [] {
    Item("FileNew")->setEnabled(true);
    Item("EditSelectAll")->setEnabled(true);
  };
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  auto* search = new QLineEdit(QStringLiteral("sunset"));
  auto* grid = new QWidget;
  // The widget stands for a part of the window that takes the keyboard but is not a text field.
  grid->setFocusPolicy(Qt::StrongFocus);
  layout->addWidget(search);
  layout->addWidget(grid);
  front->setCentralWidget(central);

  // The test neither adds a handler for quitting nor enables the item itself, yet the key reaches
  // the quit procedure set in SetUp().
  QTest::keyClick(front, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(quits, 1);
  QTest::keyClick(front, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(fileNew, 1);

  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(selectAll, std::vector<int64_t>{-1}) << "the shortcut is live outside text fields";
  search->setFocus();
  // The selection is emptied first, so the text found selected afterwards can come only from the
  // key press.
  search->deselect();
  // A focused QLineEdit claims its editing keys before the shortcut is looked up. Ctrl+A selects
  // its text and the menu command does not run a second time.
  QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(search->selectedText(), QStringLiteral("sunset"));
  EXPECT_EQ(selectAll, std::vector<int64_t>{-1}) << "a text field keeps its editing keys";
  EXPECT_EQ(quits, 1);
}

TEST_F(MenuBarTest, AnAutoHiddenItemIsHiddenEachPassUnlessAWindowShowsIt) {
  MenuWindow* front = FrontWindow();
  QAction* closeAll = Item("FileCloseAll");
  bool show = true;
  // The item hides itself before the window's part of the pass runs. The window can therefore show
  // it again within the same pass, and has to do so in each one.
  front->pass = [&show, closeAll] {
    if (!show) return;
    closeAll->setText(QStringLiteral("Close 3 Windows"));
    closeAll->setVisible(true);
  };
  MenuDispatch::EnableMenuItems();
  EXPECT_TRUE(closeAll->isVisible());
  show = false;
  MenuDispatch::EnableMenuItems();
  EXPECT_FALSE(closeAll->isVisible());
  EXPECT_EQ(closeAll->text(), QStringLiteral("Close 3 Windows")) << "an empty DefaultText keeps the caption";

  QMenu* file = MenuModel::Shared().Menus().front();
  auto* own = new MIAutoHidden(QStringLiteral("X"), file);
  // The model finds items by object name, so the name has to be set before Register().
  own->setObjectName(QStringLiteral("OwnHidden"));
  file->addAction(own);
  MenuModel::Shared().Register(own);
  // DefaultText is taken from the caption given to the constructor, which is what the passes below
  // restore.
  EXPECT_EQ(own->DefaultText, QStringLiteral("X"));
  // The second round changes the item again and shows that caption and visibility are reset in
  // each pass, not just the first.
  for (int pass = 0; pass < 2; ++pass) {
    own->setText(QStringLiteral("Y"));
    own->setVisible(true);
    MenuDispatch::EnableMenuItems();
    EXPECT_EQ(own->text(), QStringLiteral("X"));
    EXPECT_FALSE(own->isVisible());
  }
}

TEST_F(MenuBarTest, ClonesOfTheFilterTemplateFollowItWithTheirOwnIndexes) {
  Menu::Menu();
  QAction* templ = Item("MPicFilterItem", 0);
  // The clones are made without a parent. InstallClone() gives them to the submenu that holds the
  // template, which then owns them.
  auto* first = new PictureFilterMenu;
  auto* second = new PictureFilterMenu;
  MenuModel::Shared().InstallClone(templ, first);
  MenuModel::Shared().InstallClone(templ, second);
  // Clones go in behind the last element of their array and ahead of the separator, not at the end
  // of the menu.
  EXPECT_EQ(NamesIn(QStringLiteral("MPicFilter")),
            QStringList({"MPicFilterItem", "MPicFilterItem", "MPicFilterItem", "UntitledMenu5", "MPicFilterEdit"}));
  EXPECT_EQ(MenuModel::Shared().Submenu(QStringLiteral("MPicFilter"))->actions().mid(1, 2),
            (QList<QAction*>{first, second}));
  EXPECT_EQ(Item("MPicFilterItem", 1), first);
  EXPECT_EQ(Item("MPicFilterItem", 2), second);
  EXPECT_EQ(second->text(), QStringLiteral("(Filter)"));
  EXPECT_FALSE(MenuModel::AutoEnable(second));
  EXPECT_EQ(second->parent(), MenuModel::Shared().Submenu(QStringLiteral("MPicFilter")));

  std::vector<int64_t> chosen;
  MenuDispatch::ApplicationTable().Add(QStringLiteral("MPicFilterItem"), [&chosen](int64_t index) {
    chosen.push_back(index);
    return true;
  });
  // Triggered in reverse order, so the expected {2, 1} proves that the handler gets the index of
  // the item chosen and not a running count.
  second->trigger();
  first->trigger();
  EXPECT_EQ(chosen, (std::vector<int64_t>{2, 1}));

  // An array whose highest index is not its last element: the clone takes the highest + 1 and
  // stands after the last element.
  auto* label = new QAction;
  MenuModel::Shared().InstallClone(Item("FileLabelItem", 0), label);
  // The highest index is 7, while the element standing last has index 1. Counting on from the last
  // one would give 2, which is already taken.
  EXPECT_EQ(MenuModel::Index(label), 8);
  EXPECT_EQ(MenuModel::Shared().Submenu(QStringLiteral("FileLabel"))->actions().last(), label);
  EXPECT_EQ(label->text(), MC::None());

  // The entries without a filter hide themselves in every pass.
  MenuDispatch::EnableMenuItems();
  // The casts give the braced list one element type; without them the pointers to two classes
  // would not deduce.
  for (QAction* element : {templ, static_cast<QAction*>(first), static_cast<QAction*>(second)}) {
    EXPECT_FALSE(element->isVisible());
    EXPECT_FALSE(element->isEnabled());
  }
}

// Real folder windows, made through the browser's window factory, each on a folder of three
// files.
class FolderWindowMenuBarX11 : public ViewerTest::ViewerCommandsFixture {
 protected:
  // windowsBefore_ is set up before this body runs, so it records the folder window service as it
  // stood before Register() installs the browser's. The model is cleared first so that the bar is
  // built afresh for this test.
  FolderWindowMenuBarX11() {
    WindowOrder::Install();
    MenuModel::Shared().Clear();
    Menu::Menu();
    MenuDispatch::ApplicationTable() = MenuHandlerTable();
    App::SetQuitProcedure([this] { ++quits; });
    BrowserRegistration::Register();
  }
  ~FolderWindowMenuBarX11() override {
    // No thumbnail or balloon load may outlive the folders.
    for (const std::shared_ptr<TaskMng>& manager : {BallonViewer::Background(), TaskMng::BackGround()})
      if (manager) TestSupport::PumpUntil([&] { return !manager->IsRunning(); });
    // The windows are closed while the quit procedure, the handlers and the menu items they show
    // still exist. The service scope ends after this body.
    ViewerTest::CloseAllViewers();
    App::SetQuitProcedure(nullptr);
    MenuDispatch::ApplicationTable() = MenuHandlerTable();
    MenuModel::Shared().Clear();
  }
  // The folder windows the registration installs go when the test ends.
  ServiceScope windowsBefore_ = FolderWindowsService::Install(FolderWindowsService::Get());


  // The viewer is kept in viewers, so viewers.back() belongs to the window made last. A failed
  // cast is reported here but still returns null, so callers check the pointer before use.
  WinTabFolderView* FolderWindow(const char* name) {
    viewers.push_back(ViewerOn(MakeFolder(name, {"a.jpg", "b.jpg", "c.jpg"})));
    auto* window = dynamic_cast<WinTabFolderView*>(viewers.back()->ViewerWindow());
    EXPECT_NE(window, nullptr);
    return window;
  }

  int quits = 0;
  std::vector<std::shared_ptr<ViewerInterface>> viewers;
};

TEST_F(FolderWindowMenuBarX11, TwoFolderWindowsShareTheItemsAndTheShortcutsReachTheirCommands) {
  WinTabFolderView* back = FolderWindow("back");
  WinTabFolderView* front = FolderWindow("front");
  ASSERT_TRUE(back && front);
  EXPECT_EQ(back->menuBar()->actions().size(), 8);
  EXPECT_EQ(back->menuBar()->actions(), front->menuBar()->actions());
  const auto toolbarItemOf = [](QMainWindow* window) -> QAction* {
    for (QAction* action : window->menuBar()->actions()[2]->menu()->actions())
      if (action->objectName() == QLatin1String("ViewToolbar")) return action;
    return nullptr;
  };
  ASSERT_NE(toolbarItemOf(back), nullptr);
  toolbarItemOf(back)->setVisible(false);
  EXPECT_FALSE(toolbarItemOf(front)->isVisible());
  // The item is shared, so hiding it would otherwise last for the rest of the test.
  toolbarItemOf(back)->setVisible(true);

  front->show();
  front->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(front));
  WindowOrder::BringToFront(front);
  int fileNew = 0;
  MenuDispatch::ApplicationTable().Add(QStringLiteral("FileNew"), [&fileNew] { return bool(++fileNew); });
  QTest::keyClick(front, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(quits, 1);
  QTest::keyClick(front, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(fileNew, 1);

  // The search field keeps Ctrl+A for its text: no file gets selected.
  auto* search = front->TFSearch()->findChild<QLineEdit*>();
  // findChild() searches below the widget and not the widget itself, so this covers a search field
  // that is itself the line edit.
  if (!search) search = qobject_cast<QLineEdit*>(front->TFSearch());
  ASSERT_NE(search, nullptr);
  search->setText(QStringLiteral("sunset"));
  search->setFocus();
  search->deselect();
  QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(search->selectedText(), QStringLiteral("sunset"));
  // The last viewer is the one behind the front window. An empty selection shows that Ctrl+A did
  // not also reach the command for the files.
  EXPECT_TRUE(viewers.back()->Folder()->SelectionIndex().empty());
  EXPECT_EQ(quits, 1);
}

// The screenshots of a folder window with the bar's menus open write into $ORVEL_SCREENSHOT_DIR.
// Run by hand under Xvfb with QT_QPA_PLATFORM=xcb and ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/app/orvel_tests_app --gtest_also_run_disabled_tests --gtest_filter=*X11.*Screenshot*
class FolderWindowMenuShotsX11 : public FolderWindowMenuBarX11 {
 protected:
  // A shown folder window on six coloured pictures, the application's enabling pass installed,
  // with no other window over it.
  WinTabFolderView* ShownWindow() {
    const std::filesystem::path folder = MakeFolder("Holiday");
    const QColor colours[] = {QColor(0xd0, 0x60, 0x30), QColor(0x30, 0x80, 0xc0), QColor(0x50, 0xa0, 0x50),
                              QColor(0xe0, 0xc0, 0x40), QColor(0x90, 0x50, 0xb0), QColor(0x40, 0x40, 0x40)};
    int n = 0;
    for (const QColor& colour : colours) {
      QImage picture(640, 480, QImage::Format_RGB32);
      picture.fill(colour);
      // The counter rises before it is used, so the files are photo_1.jpg to photo_6.jpg; the
      // label screenshot selects the second by name.
      picture.save(QString::fromStdString((folder / ("photo_" + std::to_string(++n) + ".jpg")).string()));
    }
    viewers.push_back(ViewerOn(folder));
    auto* window = dynamic_cast<WinTabFolderView*>(viewers.back()->ViewerWindow());
    if (!window) return nullptr;
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) return nullptr;
    // Keeps the event loop running for a while, so that work begun by showing the window can go on
    // before the screen is grabbed.
    QTest::qWait(1500);
    // The log window the test's log capture opens would cover the folder window.
    for (QWidget* other : QApplication::topLevelWidgets())
      if (other != window && other->isVisible()) other->hide();
    AppMenuEnabling::Install();
    return window;
  }
  // Runs before the base destructor, so the enabling pass is gone by the time the viewers are
  // closed and the model is cleared.
  ~FolderWindowMenuShotsX11() override { MenuDispatch::SetApplicationEnablePass(nullptr); }

  // Grabs the screen around the window and the open menus.
  static void Save(QWidget* window, std::initializer_list<QMenu*> menus, const char* name) {
    QTest::qWait(300);
    QRect area = window->frameGeometry();
    for (QMenu* menu : menus) area = area.united(menu->geometry());
    // Leaves 8 pixels around the whole on each side: an area of 800x600 at (100, 50) becomes
    // 816x616 at (92, 42).
    area.adjust(-8, -8, 8, 8);
    const QString out = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
    ASSERT_FALSE(out.isEmpty());
    // Window id 0 grabs the screen itself. Open menus are windows of their own and would be
    // missing from a grab of the folder window alone.
    const QPixmap shot = window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    ASSERT_TRUE(shot.save(QDir(out).filePath(QString::fromLatin1(name)), "PNG"));
  }
};

TEST_F(FolderWindowMenuShotsX11, DISABLED_ScreenshotOfTheFileMenu) {
  WinTabFolderView* window = ShownWindow();
  ASSERT_NE(window, nullptr);
  QMenu* file = MenuModel::Shared().Menus().front();
  // Making the entry active opens its menu, as a click on the bar would.
  window->menuBar()->setActiveAction(file->menuAction());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
  Save(window, {file}, "folder-window-file-menu.png");
  file->close();
}

TEST_F(FolderWindowMenuShotsX11, DISABLED_ScreenshotOfTheLabelMenu) {
  LabelMenu::InitLabelMenu();
  WinTabFolderView* window = ShownWindow();
  ASSERT_NE(window, nullptr);
  // Labels apply to the selected files.
  Select(viewers.back(), {"photo_2.jpg"});
  viewers.back()->Redraw();
  QTest::qWait(300);
  QMenu* file = MenuModel::Shared().Menus().front();
  window->menuBar()->setActiveAction(file->menuAction());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
  QMenu* label = MenuModel::Shared().Submenu(QStringLiteral("FileLabel"));
  ASSERT_NE(label, nullptr);
  file->setActiveAction(label->menuAction());
  // actionGeometry() is relative to the File menu, so the menu's position is added to get screen
  // coordinates. With the menu at (20, 40) and the entry's top right corner at (219, 100), the
  // submenu opens at (239, 140).
  label->popup(file->actionGeometry(label->menuAction()).topRight() + file->pos());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(label));
  Save(window, {file, label}, "folder-window-label-menu.png");
  label->close();
  file->close();
}

}  // namespace MenuBarTesting
