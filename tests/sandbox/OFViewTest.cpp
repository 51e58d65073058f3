// The file view placeholder: its record, a button that does nothing, a field that starts at 72
// in each new window, and a canvas that alone stretches with the window.
#include "sandbox/SandboxCanvas.h"
#include "sandbox/WinDebugSandBox_OFView.h"

#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace ofview_test {

// Shows the window the way the launcher does and checks its controls by name. window_ is a
// QPointer because a test may close the window itself; it then turns null, and the destructor has
// nothing left to delete.
class OFViewTest : public testing::Test {
 protected:
  ~OFViewTest() override {
    if (window_) delete window_.data();
  }

  // The window, shown, as the launcher shows it.
  WinDebugSandBox_OFView* Shown() {
    // Shows the window that is open already or makes a new one, so Instance() on the next line
    // returns the one just shown.
    ShowSandboxWindow<WinDebugSandBox_OFView>();
    window_ = WinDebugSandBox_OFView::Instance();
    return window_;
  }

  TestSupport::ScopedDialogs dialogs_;
  QPointer<WinDebugSandBox_OFView> window_;
};

TEST_F(OFViewTest, TheWindowAndItsThreeControlsFollowTheRecord) {
  WinDebugSandBox_OFView* window = Shown();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("OFView"));
  EXPECT_EQ(window->Content()->size(), QSize(483, 311));
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  // Different limits mean that the window can be resized, even though it has no maximize button.
  EXPECT_NE(window->minimumSize(), window->maximumSize());
  ASSERT_NE(window->Control<QPushButton>("PushButton1"), nullptr);
  EXPECT_EQ(window->Control<QPushButton>("PushButton1")->text(), QStringLiteral("Open"));
  EXPECT_EQ(window->Control<QPushButton>("PushButton1")->geometry(), QRect(20, 130, 80, 20));
  ASSERT_NE(window->Control<SandboxCanvas>("Canvas1"), nullptr);
  EXPECT_EQ(window->Control<SandboxCanvas>("Canvas1")->geometry(), QRect(155, 21, 308, 266));
  ASSERT_NE(window->Control<QLineEdit>("EFRes"), nullptr);
  EXPECT_EQ(window->Control<QLineEdit>("EFRes")->geometry(), QRect(20, 92, 80, 22));
}

TEST_F(OFViewTest, OpenDoesNothingAndANewWindowStartsAt72Again) {
  WinDebugSandBox_OFView* window = Shown();
  auto* field = window->Control<QLineEdit>("EFRes");
  EXPECT_EQ(field->text(), QStringLiteral("72"));
  // The edit marks this window: 300 must survive the button and a second showing, and be gone in a
  // new window.
  field->setText(QStringLiteral("300"));
  const QWidgetList before = QApplication::topLevelWidgets();
  window->Control<QPushButton>("PushButton1")->click();
  QApplication::processEvents();
  EXPECT_TRUE(dialogs_->openAsks.empty());
  EXPECT_TRUE(dialogs_->alerts.empty());
  // The number of top-level widgets is unchanged, so the button opened no window or dialog of any
  // kind.
  EXPECT_EQ(QApplication::topLevelWidgets().size(), before.size());
  EXPECT_EQ(field->text(), QStringLiteral("300"));

  // Showing again while open is the same window, edit kept; after closing, a fresh one.
  EXPECT_EQ(Shown(), window);
  EXPECT_EQ(field->text(), QStringLiteral("300"));
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The deferred delete has run, so the next Shown() must build a new window, whose field starts
  // at 72 again.
  EXPECT_TRUE(window_.isNull());
  EXPECT_EQ(Shown()->Control<QLineEdit>("EFRes")->text(), QStringLiteral("72"));
}

TEST_F(OFViewTest, ResizingStretchesOnlyTheCanvas) {
  WinDebugSandBox_OFView* window = Shown();
  // The growth of 40 by 30 has to reach the content in full: 483 + 40 = 523 and 311 + 30 = 341.
  window->resize(window->width() + 40, window->height() + 30);
  QApplication::processEvents();
  EXPECT_EQ(window->Content()->size(), QSize(523, 341));
  // The canvas keeps its top left corner and takes all of the growth: 308 + 40 = 348 wide and 266
  // + 30 = 296 high. The button and the field keep their place and size.
  EXPECT_EQ(window->Control<SandboxCanvas>("Canvas1")->geometry(), QRect(155, 21, 348, 296));
  EXPECT_EQ(window->Control<QPushButton>("PushButton1")->geometry(), QRect(20, 130, 80, 20));
  EXPECT_EQ(window->Control<QLineEdit>("EFRes")->geometry(), QRect(20, 92, 80, 22));
}

}  // namespace ofview_test
