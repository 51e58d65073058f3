// The menu dispatch (item, front window, application) and the enabling pass of the shared menus.
#include "widgets/MenuDispatch.h"

#include "widgets/MenuModel.h"
#include "widgets/MenuWindowIF.h"
#include "widgets/WindowOrder.h"

#include "core/MenuItemIF.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolTip>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace MenuDispatchTesting {

// A window with its own handlers and a recorded part of the enabling pass.
class HandlerWindow : public QMainWindow, public MenuWindowIF {
 public:
  HandlerWindow(QStringList& log, const QString& name) : log_(log), name_(name) {
    MenuModel::Shared().FillMenuBar(menuBar());
  }
  const MenuHandlerTable& MenuHandlers() const override { return table; }
  void EnableMenuItems() override {
    log_.append(name_ + QStringLiteral(" pass"));
    if (pass) pass();
  }

  MenuHandlerTable table;
  std::function<void()> pass;

 private:
  QStringList& log_;
  QString name_;
};

// An item that handles itself.
class OwnItem : public QAction, public MenuItemIF {
 public:
  OwnItem(QStringList& log, QObject* parent) : QAction(QStringLiteral("Own"), parent), log_(log) {
    setObjectName(QStringLiteral("OwnItem"));
  }
  void EnableMenu() override {
    log_.append(QStringLiteral("item pass"));
    setEnabled(enable);
  }
  bool Action() override {
    log_.append(QStringLiteral("own action"));
    return take;
  }
  bool enable = true;
  bool take = false;

 private:
  QStringList& log_;
};

class MenuDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowOrder::Install();
    MenuModel& model = MenuModel::Shared();
    file_ = model.AddMenu(QStringLiteral("FileMenu"), QStringLiteral("File"));
    open_ = model.AddItem(file_, QStringLiteral("FileOpen"), QStringLiteral("Open"), false);
    close_ = model.AddItem(file_, QStringLiteral("FileClose"), QStringLiteral("Close"), true);
    print_ = model.AddItem(file_, QStringLiteral("FilePrintPic"), QStringLiteral("Print"), true);
    label_ = model.AddSubmenu(file_, QStringLiteral("FileLabel"), QStringLiteral("Label"));
    for (int i = 0; i < 3; ++i)
      model.AddArrayItem(label_, QStringLiteral("FileLabelItem"), i, QString::number(i), false);
    own_ = new OwnItem(log_, file_);
    file_->addAction(own_);
    MenuDispatch::ApplicationTable() = MenuHandlerTable();
    MenuDispatch::SetApplicationEnablePass([this] { log_.append(QStringLiteral("application pass")); });
    MenuDispatch::Install();
  }
  void TearDown() override {
    MenuDispatch::ApplicationTable() = MenuHandlerTable();
    MenuDispatch::SetApplicationEnablePass({});
    MenuModel::Shared().Clear();
  }

  // Shows a window and makes it the front one.
  std::unique_ptr<HandlerWindow> FrontWindow(const QString& name) {
    auto window = std::make_unique<HandlerWindow>(log_, name);
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return window;
  }

  // Records calls of name into log_ under who, answering answer.
  MenuHandlerTable::IndexedHandler Recorder(const QString& who, bool answer) {
    return [this, who, answer](int64_t index) {
      log_.append(who + QStringLiteral(" ") + QString::number(index));
      return answer;
    };
  }

  void CommandsGoToTheWindowActivatedLast();

  QStringList log_;
  QMenu* file_ = nullptr;
  QMenu* label_ = nullptr;
  QAction* open_ = nullptr;
  QAction* close_ = nullptr;
  QAction* print_ = nullptr;
  OwnItem* own_ = nullptr;
};

TEST_F(MenuDispatchTest, CommandsGoToTheItemThenTheFrontWindowThenTheApplication) {
  auto back = FrontWindow(QStringLiteral("back"));
  auto front = FrontWindow(QStringLiteral("front"));
  back->table.Add(QStringLiteral("FileOpen"), Recorder(QStringLiteral("back"), true));
  front->table.Add(QStringLiteral("fileopen"), Recorder(QStringLiteral("front"), false));
  front->table.Add(QStringLiteral("FileClose"), Recorder(QStringLiteral("front"), true));
  MenuDispatch::ApplicationTable().Add(QStringLiteral("FileOpen"), Recorder(QStringLiteral("app"), true));
  MenuDispatch::ApplicationTable().Add(QStringLiteral("FileClose"), Recorder(QStringLiteral("app"), true));
  MenuDispatch::ApplicationTable().Add(QStringLiteral("FileLabelItem"), Recorder(QStringLiteral("app"), false));
  MenuDispatch::ApplicationTable().Add(QStringLiteral("OwnItem"), Recorder(QStringLiteral("app"), true));

  EXPECT_TRUE(MenuDispatch::Dispatch(open_));  // the front window declines: the application runs
  EXPECT_TRUE(MenuDispatch::Dispatch(close_));  // the front window takes it
  EXPECT_FALSE(MenuDispatch::Dispatch(MenuModel::Shared().Item(QStringLiteral("FileLabelItem"), 2)));
  EXPECT_EQ(log_, QStringList({"front -1", "app -1", "front -1", "app 2"}));

  log_.clear();
  EXPECT_TRUE(MenuDispatch::Dispatch(own_));  // the item's own command declines first
  own_->take = true;
  EXPECT_TRUE(MenuDispatch::Dispatch(own_));
  EXPECT_EQ(log_, QStringList({"own action", "app -1", "own action"}));

  log_.clear();  // an unavailable handler counts as none
  front->table.Add(QStringLiteral("FileClose"), Recorder(QStringLiteral("front"), true), [] { return false; });
  EXPECT_TRUE(MenuDispatch::Dispatch(close_));
  EXPECT_EQ(log_, QStringList({"app -1"}));

  log_.clear();  // triggering an item through Qt dispatches it once
  open_->setEnabled(true);
  open_->trigger();
  EXPECT_EQ(log_, QStringList({"front -1", "app -1"}));
  log_.clear();
  MenuModel::Shared().Item(QStringLiteral("FileLabelItem"), 1)->trigger();  // an item of a submenu
  EXPECT_EQ(log_, QStringList({"app 1"}));
}

TEST_F(MenuDispatchTest, ThePassStartsFromTheAutomaticFlagsThenRunsItemApplicationAndWindow) {
  auto front = FrontWindow(QStringLiteral("window"));
  front->table.Add(QStringLiteral("FileClose"), Recorder(QStringLiteral("front"), true));
  front->table.Add(QStringLiteral("FilePrintPic"), Recorder(QStringLiteral("front"), true), [] { return false; });
  front->pass = [this] {
    print_->setEnabled(true);  // a window enabling a command without its service
    open_->setEnabled(true);
    open_->setCheckable(true);
    open_->setChecked(true);
    open_->setText(QStringLiteral("Open now"));
  };
  QAction* labelItem = MenuModel::Shared().Item(QStringLiteral("FileLabelItem"), 0);
  labelItem->setEnabled(true);

  MenuDispatch::EnableMenuItems();
  EXPECT_EQ(log_, QStringList({"item pass", "application pass", "window pass"}));
  EXPECT_TRUE(close_->isEnabled());  // automatic, with a handler
  EXPECT_FALSE(print_->isEnabled());  // its handler is unavailable
  EXPECT_FALSE(labelItem->isEnabled());  // not automatic
  EXPECT_TRUE(label_->menuAction()->isEnabled());  // a submenu
  EXPECT_TRUE(own_->isEnabled());
  EXPECT_TRUE(open_->isEnabled());

  // The next pass starts over for the enabled state but keeps check marks and captions.
  front->pass = nullptr;
  own_->enable = false;
  front->table.Add(QStringLiteral("FileClose"), MenuHandlerTable::IndexedHandler());
  MenuDispatch::EnableMenuItems();
  EXPECT_FALSE(open_->isEnabled());
  EXPECT_TRUE(open_->isChecked());
  EXPECT_EQ(open_->text(), QStringLiteral("Open now"));
  EXPECT_FALSE(close_->isEnabled());  // no handler any more
  EXPECT_FALSE(own_->isEnabled());

  // The application's handler serves an automatic item without the window.
  MenuDispatch::ApplicationTable().Add(QStringLiteral("FileClose"), Recorder(QStringLiteral("app"), true));
  MenuDispatch::EnableMenuItems();
  EXPECT_TRUE(close_->isEnabled());
}

// A row that an item class makes in code, with its own command, whose enabling event sets only
// its check mark (as the theme rows do).
class CheckingRow : public QAction, public MenuItemIF {
 public:
  CheckingRow(const QString& text, QObject* parent) : QAction(text, parent) { setCheckable(true); }
  void EnableMenu() override { setChecked(checked); }
  bool Action() override { return false; }
  bool checked = false;
};

// The theme submenu stayed greyed: its rows, made in code with no name and no automatic-enabling
// flag, started the pass disabled and nothing enabled them, so their holder (automatic enabling
// off) had no enabled row to be lifted by. Items made in code are enabled as any new item is:
// when they have a command; a plain row without one stays disabled.
TEST_F(MenuDispatchTest, RowsMadeInCodeAreEnabledByTheirOwnCommandAndLiftTheirHolder) {
  auto* holder = new QAction(QStringLiteral("Theme"), file_);
  holder->setObjectName(QStringLiteral("ViewTheme"));
  MenuModel::SetAutoEnable(holder, false);
  QMenu rows;  // not the model's own: the holder shows it
  holder->setMenu(&rows);
  file_->addAction(holder);
  MenuModel::Shared().Register(holder);
  auto* current = new CheckingRow(QStringLiteral("default"), &rows);
  current->checked = true;
  rows.addAction(current);
  rows.addSeparator();
  auto* other = new CheckingRow(QStringLiteral("DarkMode"), &rows);
  rows.addAction(other);
  QAction* plain = rows.addAction(QStringLiteral("no command"));
  for (QAction* row : rows.actions()) row->setEnabled(false);
  holder->setEnabled(false);

  MenuDispatch::EnableMenuItems();
  EXPECT_TRUE(current->isEnabled());
  EXPECT_TRUE(current->isChecked());
  EXPECT_TRUE(other->isEnabled());
  EXPECT_FALSE(other->isChecked());
  EXPECT_FALSE(plain->isEnabled());
  EXPECT_TRUE(holder->isEnabled());

  // A row whose flag says off stays off, and with no row enabled the holder is not lifted.
  MenuModel::SetAutoEnable(current, false);
  MenuModel::SetAutoEnable(other, false);
  MenuDispatch::EnableMenuItems();
  EXPECT_FALSE(current->isEnabled());
  EXPECT_FALSE(holder->isEnabled());
  holder->setMenu(nullptr);
}

TEST_F(MenuDispatchTest, AShortcutFiresOnceAndOnlyWhenThePassLeavesItsItemEnabled) {
  open_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  auto other = FrontWindow(QStringLiteral("other"));
  auto front = FrontWindow(QStringLiteral("window"));
  // Every window's bar shows the same items.
  ASSERT_EQ(front->menuBar()->actions(), other->menuBar()->actions());
  EXPECT_EQ(front->menuBar()->actions().front()->menu(), file_);

  bool enable = false;
  front->pass = [&] { open_->setEnabled(enable); };
  front->table.Add(QStringLiteral("FileOpen"), Recorder(QStringLiteral("front"), true));
  open_->setEnabled(true);  // left from an earlier pass; the pass before the shortcut disables it

  QTest::keyClick(front.get(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(log_, QStringList({"item pass", "application pass", "window pass"}));

  log_.clear();
  enable = true;
  QTest::keyClick(front.get(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(log_, QStringList({"item pass", "application pass", "window pass", "front -1"}));

  log_.clear();  // a key that is no item's shortcut runs no pass
  QTest::keyClick(front.get(), Qt::Key_P, Qt::ControlModifier);
  EXPECT_TRUE(log_.isEmpty());

  log_.clear();  // showing a top-level menu runs the pass
  emit file_->aboutToShow();
  EXPECT_EQ(log_, QStringList({"item pass", "application pass", "window pass"}));
}

// A shortcut whose item the pass leaves disabled runs nothing; when that pass gave the item a
// refusal, the refusal is told instead, and only then.
TEST_F(MenuDispatchTest, AShortcutOfADisabledItemTellsTheRefusalItsPassGave) {
  open_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  auto front = FrontWindow(QStringLiteral("window"));
  front->table.Add(QStringLiteral("FileOpen"), Recorder(QStringLiteral("front"), true));
  const struct {
    bool enable;
    bool refuse;
    bool ran;
    bool refused;
  } cases[] = {{false, true, false, true}, {true, true, true, false}, {false, false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "enabled " << c.enable << ", refusal " << c.refuse);
    front->pass = [&] {
      open_->setEnabled(c.enable);
      if (c.refuse) MenuDispatch::SetRefusal(open_, [this] { log_.append(QStringLiteral("refused")); });
    };
    log_.clear();
    QTest::keyClick(front.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(log_.contains(QStringLiteral("front -1")), c.ran);
    EXPECT_EQ(log_.count(QStringLiteral("refused")), c.refused ? 1 : 0);
  }
}

// The information window's comment box took Ctrl+Q's Return: the menus' shortcuts did nothing from
// a window without a menu bar of its own. They work from every such window, the key typing nothing
// there, and a modal window still blocks them.
TEST_F(MenuDispatchTest, AShortcutWorksFromEveryWindowWithoutAMenuBarOfItsOwn) {
  open_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  auto front = FrontWindow(QStringLiteral("window"));
  // An application's command (quit, preferences): whichever window is in front, it has a handler.
  MenuDispatch::ApplicationTable().Add(QStringLiteral("FileOpen"), Recorder(QStringLiteral("app"), true));
  MenuDispatch::SetApplicationEnablePass([this] { open_->setEnabled(true); });
  struct Case {
    const char* what;
    Qt::WindowFlags flags;
    Qt::WindowModality modality;
    bool fires;
  };
  const Case cases[] = {
      {"floating information window", Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint, Qt::NonModal, true},
      {"window without a menu bar", Qt::Window, Qt::NonModal, true},
      {"dialog that is not modal", Qt::Dialog, Qt::NonModal, true},
      {"modal dialog", Qt::Dialog, Qt::ApplicationModal, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    QWidget window(nullptr, c.flags);
    window.setWindowModality(c.modality);
    auto* box = new QTextEdit(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(log_.contains(QStringLiteral("app -1")), c.fires);
    EXPECT_TRUE(box->toPlainText().isEmpty());
  }
}

// With the information window floating, the clipboard window lifted over it and the folder window
// clicked after it, a menu, a tooltip or an alert coming up raised the clipboard window again as
// the front one: Ctrl+W closed it instead of the folder window's tab, and it stood over the
// folder window in use. The commands go to the window activated last, and nothing else comes up
// (run on the offscreen platform, and once more under a real X server).
void MenuDispatchTest::CommandsGoToTheWindowActivatedLast() {
  close_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  auto folder = std::make_unique<HandlerWindow>(log_, QStringLiteral("folder"));
  WindowOrder::SetFloatedOver(folder.get());
  folder->show();
  QWidget information(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint);
  information.setAttribute(Qt::WA_ShowWithoutActivating);
  information.resize(120, 90);
  information.show();
  auto clipboard = FrontWindow(QStringLiteral("clipboard"));
  ASSERT_TRUE(clipboard->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  folder->table.Add(QStringLiteral("FileClose"), Recorder(QStringLiteral("folder"), true));
  clipboard->table.Add(QStringLiteral("FileClose"), Recorder(QStringLiteral("clipboard"), true));
  folder->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(folder.get()));
  ASSERT_FALSE(clipboard->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  struct Case {
    const char* what;
    std::function<void()> show;
    std::function<void()> hide;
  };
  QDialog alert(folder.get());
  alert.setModal(true);
  QWidget progress(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint);
  progress.setAttribute(Qt::WA_ShowWithoutActivating);
  progress.resize(100, 30);
  const Case cases[] = {
      {"the File menu", [&] { file_->popup(folder->geometry().center()); }, [&] { file_->hide(); }},
      {"a tooltip", [&] { QToolTip::showText(folder->geometry().center(), QStringLiteral("tip"), folder.get()); },
       [] { QToolTip::hideText(); }},
      {"an alert", [&] { alert.show(); }, [&] { alert.hide(); }},
      {"a progress window", [&] { progress.show(); }, [&] { progress.hide(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.show();
    EXPECT_FALSE(clipboard->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    c.hide();
    EXPECT_FALSE(clipboard->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(MenuDispatch::FrontWindow(), folder.get());
    log_.clear();
    QTest::keyClick(folder.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(log_.contains(QStringLiteral("folder -1")));
    EXPECT_FALSE(log_.contains(QStringLiteral("clipboard -1")));
  }
}

TEST_F(MenuDispatchTest, CommandsGoToTheWindowActivatedLastWhateverShowsOverIt) { CommandsGoToTheWindowActivatedLast(); }

class MenuDispatchX11 : public MenuDispatchTest {};

TEST_F(MenuDispatchX11, CommandsGoToTheWindowActivatedLastWhateverShowsOverIt) { CommandsGoToTheWindowActivatedLast(); }

}  // namespace MenuDispatchTesting

namespace {

TEST(MenuHandlerTableTest, IndexedAndPlainHandlersByNameWithoutRegardToCase) {
  MenuHandlerTable table;
  int64_t seen = 0;
  bool available = true;
  table.Add(QStringLiteral("FileLabelItem"), [&](int64_t index) { return (seen = index) > 0; }, [&] { return available; });
  table.Add(QStringLiteral("ViewSideBar"), [] { return true; });
  ASSERT_TRUE(table.Has(QStringLiteral("viewsidebar")));
  EXPECT_TRUE(table.FindIndexed(QStringLiteral("ViewSidebar"))(7));
  EXPECT_TRUE(table.FindIndexed(QStringLiteral("filelabelitem"))(3));
  EXPECT_EQ(seen, 3);
  EXPECT_FALSE(table.Find(QStringLiteral("FileLabelItem"))());  // the plain form passes -1
  EXPECT_EQ(seen, -1);
  available = false;
  EXPECT_FALSE(table.Has(QStringLiteral("FileLabelItem")));
  EXPECT_TRUE(table.IsUnavailable(QStringLiteral("FileLabelItem")));
  EXPECT_FALSE(table.IsUnavailable(QStringLiteral("ViewSideBar")));
  EXPECT_FALSE(table.Has(QStringLiteral("FileOpen")));
  EXPECT_EQ(table.Names(), QStringList({"FileLabelItem", "ViewSideBar"}));
}

}  // namespace
