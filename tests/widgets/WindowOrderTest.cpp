// The program's own front-to-back order of its windows.
#include "widgets/WindowOrder.h"

#include "core/ScreenInfo.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using TestSupport::PumpUntil;

// The windows among `mine`, in the order FrontToBack lists them.
std::vector<QWidget*> OrderOf(std::initializer_list<QWidget*> mine) {
  std::vector<QWidget*> seen;
  for (QWidget* w : WindowOrder::FrontToBack())
    if (std::find(mine.begin(), mine.end(), w) != mine.end()) seen.push_back(w);
  return seen;
}

TEST(WindowOrderTest, ShowingRaisingAndActivatingBringAWindowToTheFront) {
  WindowOrder::Install();
  QWidget a, b, c;
  a.show();
  b.show();
  c.show();
  QCoreApplication::processEvents();  // the platform's activations of the shown windows
  EXPECT_EQ(OrderOf({&a, &b, &c}), std::vector<QWidget*>({&c, &b, &a}));
  a.raise();
  EXPECT_EQ(OrderOf({&a, &b, &c}), std::vector<QWidget*>({&a, &c, &b}));
  b.activateWindow();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), &b);
  EXPECT_EQ(OrderOf({&a, &b, &c}), std::vector<QWidget*>({&b, &a, &c}));

  c.hide();  // hidden windows are not listed; shown again, at the front
  EXPECT_EQ(OrderOf({&a, &b, &c}), std::vector<QWidget*>({&b, &a}));
  c.show();
  EXPECT_EQ(OrderOf({&a, &b, &c}), std::vector<QWidget*>({&c, &b, &a}));
  {
    QWidget gone;
    gone.show();
  }
  EXPECT_EQ(OrderOf({&a, &b, &c}), std::vector<QWidget*>({&c, &b, &a}));
}

TEST(WindowOrderTest, FloatingHelpersAndChildWidgetsNeverTakePart) {
  WindowOrder::Install();
  QWidget window;
  QWidget tool(nullptr, Qt::Tool);
  QWidget popup(nullptr, Qt::Popup);
  QWidget* child = new QWidget(&window);
  window.show();
  tool.show();
  popup.show();
  child->show();
  const std::vector<QWidget*> order = WindowOrder::FrontToBack();
  EXPECT_NE(std::find(order.begin(), order.end(), &window), order.end());
  EXPECT_EQ(std::find(order.begin(), order.end(), &tool), order.end());
  EXPECT_EQ(std::find(order.begin(), order.end(), &popup), order.end());
  EXPECT_EQ(std::find(order.begin(), order.end(), child), order.end());
  WindowOrder::BringToFront(&tool);
  WindowOrder::BringToFront(child);
  EXPECT_EQ(WindowOrder::FrontToBack().front(), &window);
}

TEST(WindowOrderTest, EveryWindowOpensWhollyOnTheScreenThatHoldsItsParent) {
  WindowOrder::Install();
  // A 1600 x 1000 screen with a panel of 24 on top, and a second screen to its right.
  const QRect primary(0, 24, 1600, 976), second(1600, 0, 1280, 1024);
  ScopedFakeScreens screens({primary, second});
  QWidget onSecond;
  onSecond.setGeometry(1700, 100, 400, 300);
  onSecond.show();
  // Where the frame must end up, given the frame as placed (the platform may draw a frame).
  using Where = std::function<bool(const QRect& frame, const QRect& placed)>;
  const Where unchanged = [](const QRect& frame, const QRect& placed) { return frame == placed; };
  struct Case {
    const char* what;
    QRect placed;  // empty: never placed by the program
    QSize size;    // for a window never placed
    QWidget* parent;
    QSize minimum;
    QRect area;  // the screen it must lie on
    Where where;
    Qt::WindowFlags flags = {};  // none: a window, or a dialog of its parent
    // Where the window manager puts the window's own area as it maps it (none: where it was set).
    std::optional<QPoint> managerPlaces = {};
    QSize grownTo = {};  // the program's size for it just after showing it (none: it keeps its size)
  };
  const Case cases[] = {
      {"inside already", QRect(100, 100, 500, 400), {}, nullptr, {}, primary, unchanged},
      {"bottom below the screen", QRect(40, 192, 1000, 823), {}, nullptr, {}, primary,
       [&](const QRect& f, const QRect& p) { return f.bottom() == primary.bottom() && f.left() == p.left() && f.size() == p.size(); }},
      {"right edge beyond the screen", QRect(1300, 200, 500, 300), {}, nullptr, {}, primary,
       [&](const QRect& f, const QRect& p) { return f.right() == primary.right() && f.top() == p.top() && f.size() == p.size(); }},
      {"above the panel", QRect(100, 0, 300, 200), {}, nullptr, {}, primary,
       [&](const QRect& f, const QRect& p) { return f.top() == primary.top() && f.left() == p.left(); }},
      {"taller than the screen", QRect(10, 10, 600, 1400), {}, nullptr, QSize(100, 100), primary,
       [&](const QRect& f, const QRect&) { return f.top() == primary.top() && f.height() == primary.height(); }},
      {"stored on a screen that is gone", QRect(5000, 3000, 400, 300), {}, nullptr, {}, primary,
       [&](const QRect& f, const QRect& p) { return f.bottomRight() == primary.bottomRight() && f.size() == p.size(); }},
      {"a dialog of a window on the second screen", QRect(100, 100, 300, 200), {}, &onSecond, {}, second,
       [&](const QRect& f, const QRect& p) { return f.left() == second.left() && f.top() == p.top(); }},
      {"a floating tool window with a title", QRect(1400, 900, 313, 379), {}, nullptr, {}, primary,
       [&](const QRect& f, const QRect& p) { return f.bottomRight() == primary.bottomRight() && f.size() == p.size(); },
       Qt::Tool | Qt::WindowTitleHint},
      // A frameless floating bar parks itself below the screen on purpose.
      {"a frameless floating bar", QRect(500, 1020, 500, 64), {}, nullptr, {}, QRect(500, 1020, 500, 64), unchanged,
       Qt::Tool | Qt::FramelessWindowHint},
      {"never placed, too tall", {}, QSize(500, 1300), nullptr, {}, primary,
       [&](const QRect& f, const QRect&) { return f.height() == primary.height(); }},
      // A first run, nothing stored. The folder window is shown at the size its controls were
      // laid out in and takes its first frame at once; the window manager places it low.
      {"first folder window, grown as it opens", {}, QSize(573, 493), nullptr, {}, primary,
       [&](const QRect& f, const QRect& p) { return f.size() - p.size() == QSize(1120 - 573, 823 - 493); }, {},
       QPoint(480, 192), QSize(1120, 823)},
      // The first picture viewer opens at its size; the window manager puts it in a corner with
      // its bottom past the screen's.
      {"first picture viewer, placed low by the window manager", {}, QSize(720, 603), nullptr, {}, primary,
       [&](const QRect& f, const QRect& p) { return f.bottom() == primary.bottom() && f.size() == p.size(); }, {},
       QPoint(880, 412)},
      // The progress window in the screen's corner: its own area fits, its frame does not.
      {"progress window, its frame past the bottom", QRect(1226, 999 - 144 + 1, 364, 144), {}, nullptr, {}, primary,
       [&](const QRect& f, const QRect& p) { return f.bottom() == primary.bottom() && f.size() == p.size(); },
       Qt::Tool | Qt::WindowTitleHint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Qt::WindowFlags kind = c.flags.toInt() != 0 ? c.flags : c.parent ? Qt::Dialog : Qt::Window;
    QWidget window(c.parent, kind);
    if (!c.minimum.isEmpty()) window.setMinimumSize(c.minimum);
    if (c.placed.isEmpty())
      window.resize(c.size);
    else
      window.setGeometry(c.placed);
    // The frame as placed: the geometry grown by the frame the platform draws (as on the window
    // shown before), which it gets once shown.
    const QRect inner = onSecond.geometry(), outer = onSecond.frameGeometry();
    const QMargins frameOf(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                           outer.bottom() - inner.bottom());
    const QRect placed = (kind & Qt::FramelessWindowHint) ? window.geometry() : window.geometry().marginsAdded(frameOf);
    window.show();
    if (c.grownTo.isValid()) window.resize(c.grownTo);
    if (c.managerPlaces) {
      // The window system reports the place before the window is mapped.
      window.windowHandle()->setPosition(*c.managerPlaces);
      ASSERT_TRUE(PumpUntil([&] { return window.testAttribute(Qt::WA_Mapped); }));
    }
    const QRect frame = window.frameGeometry();
    // A window never placed is where the window manager puts it.
    if (!c.placed.isEmpty() || c.managerPlaces) {
      EXPECT_TRUE(c.area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    }
    EXPECT_TRUE(c.where(frame, placed)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  }
}

// The window manager may first report a window at the size it had before the program grew it;
// fitting that report would ask for the old size again. Only a report at the size asked for is
// the window's first place.
TEST(WindowOrderTest, AReportOfAnEarlierSizeIsNotTheFirstPlace) {
  WindowOrder::Install();
  const QRect primary(0, 24, 1600, 976);
  ScopedFakeScreens screens({primary});
  QWidget window;
  window.resize(573, 493);
  window.show();
  window.resize(1120, 823);
  const QRect stale(QPoint(480, 600), QSize(573, 493));  // its frame past the bottom
  window.windowHandle()->setGeometry(stale);
  ASSERT_TRUE(PumpUntil([&] { return window.geometry() == stale; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(window.geometry(), stale);

  window.windowHandle()->setGeometry(QRect(stale.topLeft(), QSize(1120, 823)));
  ASSERT_TRUE(PumpUntil([&] { return window.size() == QSize(1120, 823) && primary.contains(window.frameGeometry()); }));
}

// Whether the window is on top, as the program asked and as its native window was told.
bool OnTop(const QWidget& w) {
  return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint) && w.windowHandle() &&
         w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
}

// An always-on-top window (the information window, a progress window) covered the windows opened
// while it showed: modal dialogs and their buttons, the preferences, the renamer. Such a window is
// put on top too while one shows, and given its hint back once hidden; the folder and picture
// windows, which the floating windows float over, never are.
TEST(WindowOrderTest, AWindowTheUserOpensComesAboveTheAlwaysOnTopWindows) {
  WindowOrder::Install();
  const auto onTop = OnTop;
  enum class Kind { Dialog, Window, FloatedOver, ToolWindow };
  struct Case {
    const char* what;
    Kind kind;
    Qt::WindowModality modality;
    bool floating;        // an always-on-top window shows
    bool floatingFirst;   // it shows before the window (else while the window shows)
    bool expectOnTop;
  };
  const Case cases[] = {
      {"application-modal dialog over the information window", Kind::Dialog, Qt::ApplicationModal, true, true, true},
      {"sheet over the information window", Kind::Dialog, Qt::WindowModal, true, true, true},
      {"progress window shown while a dialog is in use", Kind::Dialog, Qt::ApplicationModal, true, false, true},
      {"no always-on-top window", Kind::Dialog, Qt::ApplicationModal, false, true, false},
      {"a dialog that is not modal (the renamer)", Kind::Dialog, Qt::NonModal, true, true, true},
      {"a window of its own (the preferences)", Kind::Window, Qt::NonModal, true, true, true},
      {"progress window shown while the preferences are in use", Kind::Window, Qt::NonModal, true, false, true},
      {"a window the floating windows float over", Kind::FloatedOver, Qt::NonModal, true, true, false},
      {"a modal window the floating windows float over", Kind::FloatedOver, Qt::ApplicationModal, true, true, true},
      {"a floating window with a title bar (the quick preview)", Kind::ToolWindow, Qt::NonModal, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget main;
    WindowOrder::SetFloatedOver(&main);
    main.show();
    QWidget floating(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint);
    floating.setAttribute(Qt::WA_ShowWithoutActivating);
    std::unique_ptr<QWidget> window;
    if (c.kind == Kind::Dialog)
      window = std::make_unique<QDialog>(&main);
    else if (c.kind == Kind::ToolWindow)
      window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowTitleHint);
    else
      window = std::make_unique<QWidget>(nullptr, Qt::Window);
    if (c.kind == Kind::FloatedOver) WindowOrder::SetFloatedOver(window.get());
    window->setWindowModality(c.modality);
    if (c.floating && c.floatingFirst) floating.show();
    window->show();
    if (c.floating && !c.floatingFirst) {
      // The window the user works in when the floating window comes up.
      window->activateWindow();
      ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == window.get(); }));
      floating.show();
    }
    EXPECT_EQ(onTop(*window), c.expectOnTop);
    EXPECT_FALSE(onTop(main));
    // Once no always-on-top window shows, a window still open is an ordinary window again.
    floating.hide();
    EXPECT_FALSE(onTop(*window));
    // Hidden, it is an ordinary window again: shown with no such window, it is not on top.
    if (c.floating) floating.show();
    window->hide();
    floating.hide();
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    window->show();
    EXPECT_FALSE(onTop(*window));
    window->hide();
  }
}

// Only the window the user works in is lifted above the always-on-top windows: one lifted over
// them stays above every window in their usual order too, so a folder window the user clicks
// would stay under it. Activating the folder window gives the others their hint back (a modal
// one excepted); activating one of them again lifts it again.
TEST(WindowOrderTest, OnlyTheActiveWindowIsLiftedAboveTheAlwaysOnTopWindows) {
  WindowOrder::Install();
  const auto onTop = OnTop;
  struct Case {
    const char* what;
    Qt::WindowFlags flags;
    Qt::WindowModality modality;
    bool onTopOnceTheFolderWindowIsActive;
  };
  const Case cases[] = {
      {"a window of its own (the preferences)", Qt::Window, Qt::NonModal, false},
      {"a floating window with a title bar (the quick preview)", Qt::Tool | Qt::WindowTitleHint, Qt::NonModal, false},
      {"a modal dialog (the renamer)", Qt::Dialog, Qt::ApplicationModal, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget folder;
    WindowOrder::SetFloatedOver(&folder);
    folder.show();
    QWidget floating(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint);
    floating.setAttribute(Qt::WA_ShowWithoutActivating);
    floating.show();
    QWidget window(nullptr, c.flags);
    window.setWindowModality(c.modality);
    WindowOrder::ShowInFront(&window);
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == &window; }));
    EXPECT_TRUE(onTop(window));
    if (c.modality != Qt::NonModal) {
      // The folder window cannot be activated under a modal window; told so, it stays lifted.
      QEvent activate(QEvent::WindowActivate);
      QCoreApplication::sendEvent(&folder, &activate);
      EXPECT_EQ(onTop(window), c.onTopOnceTheFolderWindowIsActive);
      continue;
    }
    folder.activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == &folder; }));
    EXPECT_EQ(onTop(window), c.onTopOnceTheFolderWindowIsActive);
    EXPECT_FALSE(onTop(folder));
    EXPECT_TRUE(onTop(floating));
    window.activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == &window; }));
    EXPECT_TRUE(onTop(window));
  }
}

// An alert is kept above the window it is about: an alert raised from the floating window the
// user works in (a rename refused in the information window) is about that window, which would
// otherwise cover it; while the user works in the folder window, the folder window.
TEST(WindowOrderTest, AnAlertIsAboutTheFloatingWindowTheUserWorksIn) {
  WindowOrder::Install();
  struct Case {
    const char* what;
    bool floatingActive;
  };
  const Case cases[] = {{"the information window is active", true}, {"the folder window is active", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget folder;
    WindowOrder::SetFloatedOver(&folder);
    folder.show();
    QWidget floating(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint);
    floating.show();
    QWidget* active = c.floatingActive ? &floating : &folder;
    active->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == active; }));
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("refused"));
    alert.setWindowModality(Qt::ApplicationModal);
    alert.show();
    ASSERT_TRUE(alert.windowHandle());
    EXPECT_EQ(alert.windowHandle()->transientParent(), active->windowHandle());
    alert.hide();
  }
}

}  // namespace
