/*
 * Tests the dialog that asks how to start: radio buttons pick an action, PushButton1 accepts it
 * and PushButton2 quits. Each test gets a window of its own, already shown by the fixture.
 * GetResult() gives the index of the chosen button, or -1 after quitting; the indexes do not
 * follow the order on screen.
 */
#include "app/WinOrvelOpeningOption.h"

#include "messages/MC.h"
#include "support/PlainLabels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

class WinOrvelOpeningOptionTest : public testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  // Clicks near the left end, where a radio button has its circle: the middle of a 271 pixel wide
  // button may lie past a short caption and miss it. With a height of 20 the point is (8, 10).
  void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2)); }

  WinOrvelOpeningOption window;
};

TEST_F(WinOrvelOpeningOptionTest, EveryLabelSaysPlainText) {
  EXPECT_EQ(TestSupport::LabelsNotPlain(window), QStringList());
}

TEST_F(WinOrvelOpeningOptionTest, OkUntouchedGivesZero) {
  EXPECT_TRUE(window.RBOp(0)->isChecked());
  Click(window.PushButton1());
  EXPECT_TRUE(window.isHidden());
  EXPECT_EQ(window.GetResult(), 0);
}

TEST_F(WinOrvelOpeningOptionTest, TheSecondChoiceFromTheTopIsTheDebugTools) {
  Click(window.RBOp(3));
  Click(window.PushButton1());
  EXPECT_TRUE(window.isHidden());
  EXPECT_EQ(window.GetResult(), 3);
}

TEST_F(WinOrvelOpeningOptionTest, QuitGivesMinusOneWhateverWasChosen) {
  Click(window.RBOp(2));
  // The result follows the radio buttons at once, before OK or Quit is pressed, and quitting then
  // replaces the 2 with -1.
  EXPECT_EQ(window.GetResult(), 2);
  Click(window.PushButton2());
  EXPECT_TRUE(window.isHidden());
  EXPECT_EQ(window.GetResult(), -1);
}

TEST_F(WinOrvelOpeningOptionTest, ReturnPressesOkWithTheChoice) {
  Click(window.RBOp(1));
  // Keys go to whatever has the focus, as from a real keyboard; with no focus the window itself
  // gets them.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Return);
  EXPECT_TRUE(window.isHidden());
  EXPECT_EQ(window.GetResult(), 1);
}

TEST_F(WinOrvelOpeningOptionTest, EscapeAndACloseRequestLeaveItOpen) {
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.GetResult(), 0);
}

TEST_F(WinOrvelOpeningOptionTest, AButtonEndsTheModalRun) {
  window.hide();
  // exec() blocks, so the clicks are queued first and run inside its event loop. If the OK button
  // did not end the loop, the test would hang.
  QTimer::singleShot(0, &window, [this] {
    Click(window.RBOp(3));
    Click(window.PushButton1());
  });
  window.exec();
  EXPECT_EQ(window.GetResult(), 3);
}

TEST_F(WinOrvelOpeningOptionTest, LayoutAndTextsFollowTheCatalogue) {
  EXPECT_EQ(window.windowTitle(), MC::OrvelInitOption());
  EXPECT_EQ(window.size(), QSize(369, 234));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_EQ(window.StaticText1()->text(), MC::Msg_InitOption_SelectAction_c());

  struct Choice {
    int index;
    int top;
    QString caption;
  };
  // Listed by place on screen, with index the number RBOp() takes: the second row, at 88, is
  // button 3.
  const std::vector<Choice> topToBottom = {{0, 64, MC::LaunchNomally()},
                                           {3, 88, MC::LaunchWithDebugTools()},
                                           {1, 113, MC::ResetSettingsAndLaunch()},
                                           {2, 137, MC::UninstallOrvelAndQuit()}};
  for (const Choice& choice : topToBottom) {
    EXPECT_EQ(window.RBOp(choice.index)->geometry(), QRect(44, choice.top, 271, 20)) << choice.index;
    EXPECT_EQ(window.RBOp(choice.index)->text(), choice.caption) << choice.index;
    EXPECT_EQ(window.RBOp(choice.index)->font().pixelSize(), 12);
  }
  EXPECT_EQ(window.PushButton2()->geometry(), QRect(198, 186, 69, 20));
  EXPECT_EQ(window.PushButton1()->geometry(), QRect(279, 186, 69, 20));
  EXPECT_EQ(window.PushButton1()->text(), MC::OK());
  EXPECT_EQ(window.PushButton2()->text(), MC::Quit());
  EXPECT_TRUE(window.PushButton1()->isDefault());
}

}  // namespace
