/*
 * Runs the dialog that lets the user choose an application, and checks which path it gives back
 * for each way of leaving it. The dialog blocks in its own event loop, so Run queues the test's
 * actions beforehand, lets them work on the open dialog and returns the chosen path afterwards.
 * What can only be seen while the dialog is up is stored in the fixture or in the test's locals.
 * Mouse and key events are sent straight to the widgets, and the layout and painting tests fill
 * the dialog without running it.
 */
#include "AppDesktopFixture.h"

#include "fileops/WinOpenerSelecter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <functional>

using Path = WinOpenerSelecter::Path;

namespace {

void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& at) {
  // A mouse event carries the buttons still held after it, so a release must report none while a
  // press or double click reports the left one.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
  // sendEvent delivers at once and does not take ownership, so the event may live on the stack and
  // its effects are complete when this returns.
  QApplication::sendEvent(widget, &event);
}

// A disabled widget ignores both events, which the test with an empty list relies on when it
// clicks Open.
void Click(QWidget* widget) {
  const QPoint centre = widget->rect().center();
  SendMouse(widget, QEvent::MouseButtonPress, centre);
  SendMouse(widget, QEvent::MouseButtonRelease, centre);
}

void DoubleClickRow(QListWidget* list, int row) {
  // Item views receive the mouse on their viewport, and visualItemRect is measured in the
  // viewport's coordinates too. The row must exist, since item() gives null for one that does not.
  QWidget* viewport = list->viewport();
  const QPoint at = list->visualItemRect(list->item(row)).center();
  // This is the sequence Qt delivers for a real double click: a complete first click, then the
  // double click event in place of the second press, then its release.
  SendMouse(viewport, QEvent::MouseButtonPress, at);
  SendMouse(viewport, QEvent::MouseButtonRelease, at);
  SendMouse(viewport, QEvent::MouseButtonDblClick, at);
  SendMouse(viewport, QEvent::MouseButtonRelease, at);
}

void PressKey(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

class WinOpenerSelecterTest : public testing::Test {
 protected:
  void SetUp() override {
    desktop = &AppDesktop::Get();  // before anything in the process asks GIO
    // Row i of the dialog stands for apps[i], and the tests count on this order: Pale, Alpha,
    // beta.
    apps = {desktop->Entry("orvel-pale"), desktop->Entry("orvel-z-alpha"), desktop->Entry("orvel-a2")};
  }

  // Shows the dialog and, once it runs, lets act work on it. A dialog that act leaves open is
  // closed after a while so that the test ends; stuckOpen tells.
  Path Run(WinOpenerSelecter& dialog, const std::vector<Path>& offered, QWidget* parent,
           const std::function<void(WinOpenerSelecter&)>& act) {
    // A timer of zero fires only once an event loop runs, and here that is the loop of the dialog
    // started below. The lambdas may capture by reference because this function does not return
    // before the dialog has ended.
    QTimer::singleShot(0, &dialog, [&] {
      shownModal = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
      modality = dialog.windowModality();
      act(dialog);
      // The dialog is the timer's context object, so if it is destroyed within the three seconds
      // the timer is dropped with it. If it has closed but still exists, the visibility check
      // keeps it from being counted as stuck.
      QTimer::singleShot(3000, &dialog, [&] {
        if (dialog.isVisible()) {
          stuckOpen = true;
          dialog.reject();
        }
      });
    });
    return dialog.ShowDialogWithApplications(offered, parent);
  }

  const AppDesktop::Desktop* desktop = nullptr;
  std::vector<Path> apps;
  bool shownModal = false;
  // Run sets this but does not clear it, so a test that runs several dialogs resets it before each
  // one.
  bool stuckOpen = false;
  Qt::WindowModality modality = Qt::NonModal;
};

TEST_F(WinOpenerSelecterTest, TheFirstRowIsTheSelectedDefaultAndOpenGivesIt) {
  WinOpenerSelecter dialog;
  std::vector<QString> rows;
  bool openEnabled = false;
  const Path chosen = Run(dialog, apps, nullptr, [&](WinOpenerSelecter& d) {
    for (int i = 0; i < d.LBApps->count(); ++i) rows.push_back(d.LBApps->item(i)->text());
    // Read before the click, because once the dialog has closed these states no longer show what
    // the user was offered.
    openEnabled = d.PBOpen->isEnabled() && d.LBApps->item(0)->isSelected();
    Click(d.PBOpen);
  });
  EXPECT_EQ(rows, (std::vector<QString>{QStringLiteral("Pale (デフォルト)"), "Alpha", "beta"}));
  EXPECT_TRUE(openEnabled);
  EXPECT_TRUE(shownModal);
  EXPECT_EQ(modality, Qt::ApplicationModal);
  EXPECT_FALSE(stuckOpen);
  EXPECT_EQ(chosen, apps[0]);
  EXPECT_TRUE(dialog.IsOk);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("アプリケーションを選択"));
  EXPECT_EQ(dialog.size(), QSize(330, 260));
  EXPECT_EQ(dialog.minimumSize(), QSize(330, 260));
  EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(WinOpenerSelecterTest, ADoubleClickConfirmsThatRowAtOnce) {
  QWidget parent;
  parent.show();
  WinOpenerSelecter dialog(&parent);
  // Row 2 is used because row 0 is selected from the start: getting apps[2] back proves that the
  // double clicked row was taken. Giving a parent also makes the dialog modal to that window only,
  // not to the whole application.
  const Path chosen = Run(dialog, apps, &parent, [&](WinOpenerSelecter& d) { DoubleClickRow(d.LBApps, 2); });
  EXPECT_FALSE(stuckOpen);
  EXPECT_EQ(modality, Qt::WindowModal);
  EXPECT_EQ(chosen, apps[2]);
}

TEST_F(WinOpenerSelecterTest, LeavingWithoutOpenGivesNilWithARowSelected) {
  const std::vector<std::pair<const char*, std::function<void(WinOpenerSelecter&)>>> ways = {
      {"Cancel", [](WinOpenerSelecter& d) { Click(d.PushButton2); }},
      {"close button", [](WinOpenerSelecter& d) { d.close(); }},
      {"Escape", [](WinOpenerSelecter& d) { PressKey(&d, Qt::Key_Escape); }},
  };
  for (const auto& [what, leave] : ways) {
    SCOPED_TRACE(what);
    stuckOpen = false;
    WinOpenerSelecter dialog;
    bool selected = false;
    const Path chosen = Run(dialog, apps, nullptr, [&](WinOpenerSelecter& d) {
      // A row other than the default is selected first, so the empty result must come from the way
      // of leaving and not from a missing selection.
      d.LBApps->setCurrentRow(1);
      selected = d.LBApps->item(1)->isSelected();
      leave(d);
    });
    EXPECT_TRUE(selected);
    EXPECT_FALSE(stuckOpen);
    EXPECT_TRUE(chosen.empty());
  }
}

TEST_F(WinOpenerSelecterTest, AnEmptyListGivesNilHoweverItIsLeft) {
  using Step = std::function<void(WinOpenerSelecter&)>;
  struct Way {
    const char* what;
    Step confirm;  // leaves nothing to confirm
    Step leave;
  };
  const std::vector<Way> ways = {
      {"Open, then Cancel", [](WinOpenerSelecter& d) { Click(d.PBOpen); }, [](WinOpenerSelecter& d) { Click(d.PushButton2); }},
      {"Return, then close", [](WinOpenerSelecter& d) { PressKey(&d, Qt::Key_Return); }, [](WinOpenerSelecter& d) { d.close(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    stuckOpen = false;
    WinOpenerSelecter dialog;
    // The starting values are the opposite of what is expected, so the checks fail if the actions
    // did not run.
    int rows = -1;
    bool openEnabled = true;
    bool shownAfterConfirming = false;
    const Path chosen = Run(dialog, {}, nullptr, [&](WinOpenerSelecter& d) {
      rows = d.LBApps->count();
      openEnabled = d.PBOpen->isEnabled();
      way.confirm(d);
      // Confirming with nothing to choose must leave the dialog open, so the second step is what
      // ends it.
      shownAfterConfirming = d.isVisible();
      way.leave(d);
    });
    EXPECT_EQ(rows, 0);
    EXPECT_FALSE(openEnabled);
    EXPECT_TRUE(shownAfterConfirming);
    EXPECT_FALSE(stuckOpen);
    EXPECT_FALSE(dialog.IsOk);
    EXPECT_TRUE(chosen.empty());
  }
}

TEST_F(WinOpenerSelecterTest, ResizingGrowsTheListAndKeepsTheButtonsAtTheBottomRight) {
  WinOpenerSelecter dialog;
  dialog.AppArr = apps;
  // SetList builds the rows from AppArr, so the paths must be set before it. No event loop is
  // needed for this.
  dialog.SetList();
  EXPECT_EQ(dialog.StaticText1->geometry(), QRect(20, 14, 291, 20));
  EXPECT_EQ(dialog.LBApps->geometry(), QRect(20, 46, 291, 151));
  EXPECT_EQ(dialog.PBOpen->geometry(), QRect(230, 220, 80, 20));
  EXPECT_EQ(dialog.PushButton2->geometry(), QRect(138, 220, 80, 20));
  EXPECT_EQ(dialog.LBApps->visualItemRect(dialog.LBApps->item(1)).height(), 20);

  dialog.show();
  // The size grows from 330 x 260 by 170 and 140. The list takes up both (291 + 170 = 461, 151 +
  // 140 = 291), the buttons move by the same amounts (Open from 230, 220 to 400, 360), and the
  // label stays as it was.
  dialog.resize(500, 400);
  QApplication::processEvents();
  EXPECT_EQ(dialog.StaticText1->geometry(), QRect(20, 14, 291, 20));
  EXPECT_EQ(dialog.LBApps->geometry(), QRect(20, 46, 461, 291));
  EXPECT_EQ(dialog.PBOpen->geometry(), QRect(400, 360, 80, 20));
  EXPECT_EQ(dialog.PushButton2->geometry(), QRect(308, 360, 80, 20));
}

TEST_F(WinOpenerSelecterTest, RowsPaintTheApplicationsIcon) {
  WinOpenerSelecter dialog;
  dialog.AppArr = apps;
  dialog.SetList();
  // Takes the highlight off the first row, so that it cannot tint the pixels sampled below.
  dialog.LBApps->clearSelection();
  dialog.show();
  const QImage shot = dialog.LBApps->viewport()->grab().toImage();
  const QRect first = dialog.LBApps->visualItemRect(dialog.LBApps->item(0));
  const QRect second = dialog.LBApps->visualItemRect(dialog.LBApps->item(1));
  // Pale's icon is a dark cyan square; Alpha names none.
  EXPECT_EQ(shot.pixelColor(first.topLeft() + QPoint(10, 10)), QColor(Qt::darkCyan));
  // Guards against a painter that would draw the same icon, or the same colour, in both rows.
  EXPECT_NE(shot.pixelColor(second.topLeft() + QPoint(10, 10)), QColor(Qt::darkCyan));
}

}  // namespace
