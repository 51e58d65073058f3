// The native window test window: level and style mask read and set as numbers, the clear
// background, the two circles, and a press before the first paint.
#include "sandbox/WinDebugSandBox_NSWindow.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "sandbox/NativeWindow.h"
#include "sandbox/SandboxCanvas.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Clicks the window's buttons by name and reads the outcome from the fields, the window's flags or
// the caught exceptions. The window is created unshown, and CocoaWin() stays null until its first
// paint, so most tests call ShowAndPaint() first. Exceptions raised by a button arrive in reports_
// through the report hook.
class NSWindowTest : public ::testing::Test {
 protected:
  NSWindowTest() {
    // Swallows the log lines so that expected exceptions do not reach the system log.
    ErrMng::SetSyslogSink([](int, const QString&) {});
    ErrMng::SetExceptionReportHook([this](const std::exception_ptr& e) {
      reports_ << ErrMng::ExceptionText(e);
      return false;
    });
    window_ = WinDebugSandBox_NSWindow::Instance();
  }
  ~NSWindowTest() override {
    // The window goes first, while the hook can still take a report from it. The hook holds a
    // pointer to this fixture, so it has to be removed before the fixture is gone.
    delete window_.data();
    ErrMng::SetExceptionReportHook(nullptr);
    ErrMng::SetSyslogSink(nullptr);
  }

  // Shows the window and waits for its first paint.
  bool ShowAndPaint() {
    window_->show();
    // The wrapper is made at the first paint, so a pointer that is set proves that the paint took
    // place.
    return TestSupport::PumpUntil([&] { return window_->CocoaWin() != nullptr; });
  }
  void Press(const char* button) { window_->Control<QPushButton>(button)->click(); }
  QLineEdit* Field(const char* name) const { return window_->Control<QLineEdit>(name); }

  QPointer<WinDebugSandBox_NSWindow> window_;
  QStringList reports_;
};

TEST_F(NSWindowTest, TheLevelIsSetFromTheTextTruncatedAndReadBack) {
  ASSERT_TRUE(ShowAndPaint());
  Press("PushButton1");
  EXPECT_EQ(Field("TFLevel")->text(), "0");
  const struct {
    const char* typed;
    Qt::WindowFlags hint;
    const char* read;
  } cases[] = {
      {"3.9", Qt::WindowStaysOnTopHint, "3"},
      {"-1.5", Qt::WindowStaysOnBottomHint, "-1"},
      {"", {}, "0"},
      {"99999999999999999999", Qt::WindowStaysOnTopHint, "3"},
      {"0.9", {}, "0"},
  };
  // The text is cut towards zero: 0.9 becomes level 0 and sets no hint, as does empty text. A
  // positive level keeps the window on top and a negative one at the bottom. In these rows an
  // on-top window reads back as 3 and a bottom one as -1, so the number of twenty digits reads as
  // 3 too.
  for (const auto& c : cases) {
    Field("TFLevel")->setText(c.typed);
    Press("PushButton2");
    const Qt::WindowFlags flags = window_->windowFlags();
    EXPECT_EQ(flags & (Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint), c.hint) << c.typed;
    // Qt hides a window when its flags change, so it must have been shown again.
    EXPECT_TRUE(window_->isVisible()) << c.typed;
    // Overwrites the field, so that the number found afterwards can only come from the read
    // button.
    Field("TFLevel")->setText("typed");
    Press("PushButton1");
    EXPECT_EQ(Field("TFLevel")->text(), c.read) << c.typed;
  }
  EXPECT_TRUE(reports_.isEmpty()) << reports_.join('\n').toStdString();
}

TEST_F(NSWindowTest, TheStyleMaskReadAndSetBackChangesNothing) {
  ASSERT_TRUE(ShowAndPaint());
  const Qt::WindowFlags before = window_->windowFlags();
  Press("PushButton4");
  const QString mask = Field("TFStyle")->text();
  // The mask is the window's flags as one decimal number, so the text can be typed back without
  // loss.
  EXPECT_EQ(mask, QString::number(before.toInt()));
  Press("PushButton3");
  EXPECT_EQ(window_->windowFlags(), before);
  // Emptied first, so that the second read has to fill the field again.
  Field("TFStyle")->clear();
  Press("PushButton4");
  EXPECT_EQ(Field("TFStyle")->text(), mask);
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(NSWindowTest, NoStyleMaskMakesTheWindowAnythingButATopLevelWindow) {
  ASSERT_TRUE(ShowAndPaint());
  // The hints are taken as typed (a customised title bar, so Qt adds none of its defaults).
  const Qt::WindowFlags hints =
      Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  // The type bits of each typed number have to be replaced by those of a plain window, while the
  // hint bits come through unchanged. The two checks below split the flags along the type mask for
  // this.
  for (Qt::WindowType type : {Qt::Popup, Qt::Desktop, Qt::SubWindow, Qt::Tool, Qt::Widget}) {
    const Qt::WindowFlags typed = type | hints;
    Field("TFStyle")->setText(QString::number(typed.toInt()));
    Press("PushButton3");
    EXPECT_EQ(window_->windowType(), Qt::Window) << typed.toInt();
    EXPECT_EQ(window_->windowFlags() & ~Qt::WindowType_Mask, typed & ~Qt::WindowType_Mask) << typed.toInt();
  }
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(NSWindowTest, SetClearColorMakesTheWindowTranslucentOnceOrTwice) {
  ASSERT_TRUE(ShowAndPaint());
  const NativeWindow* cocoaWin = window_->CocoaWin();
  // The second press finds the window already translucent and has to leave it the same way.
  for (int press = 1; press <= 2; ++press) {
    Press("PushButton5");
    EXPECT_TRUE(window_->testAttribute(Qt::WA_TranslucentBackground)) << press;
    EXPECT_TRUE(window_->testAttribute(Qt::WA_NoSystemBackground)) << press;
    EXPECT_FALSE(window_->autoFillBackground()) << press;
    EXPECT_TRUE(window_->isVisible()) << press;
  }
  // The circle is still painted, and the wrapper is the one made at the first paint.
  TestSupport::PumpFor(50);
  EXPECT_EQ(window_->Content()->grab().toImage().pixelColor(60, 60), QColor(153, 170, 255));
  // The same pointer as before: changing the background must not make a new wrapper.
  EXPECT_EQ(window_->CocoaWin(), cocoaWin);
  EXPECT_TRUE(reports_.isEmpty()) << reports_.join('\n').toStdString();
}

TEST_F(NSWindowTest, TheWindowAndTheCanvasPaintTheirCircles) {
  ASSERT_TRUE(ShowAndPaint());
  const QImage content = window_->Content()->grab().toImage();
  // The grabbed image is measured in device pixels. On a screen with ratio 2 the point (60, 60)
  // lies at pixel (120, 120), so each point is scaled before it is read.
  const qreal ratio = content.devicePixelRatio();
  EXPECT_EQ(content.pixelColor(QPoint(60, 60) * ratio), QColor(153, 170, 255));
  EXPECT_NE(content.pixelColor(QPoint(130, 60) * ratio), QColor(153, 170, 255));  // outside the circle
  const QImage canvas = window_->Control<SandboxCanvas>("Canvas1")->grab().toImage();
  // The canvas has its own circle in another colour, so the two cannot be mistaken for each other.
  EXPECT_EQ(canvas.pixelColor(QPoint(60, 60) * ratio), QColor(255, 170, 153));
  EXPECT_NE(canvas.pixelColor(QPoint(150, 60) * ratio), QColor(255, 170, 153));
}

TEST_F(NSWindowTest, AButtonBeforeTheFirstPaintRaisesNilObjectExceptionToTheReport) {
  ASSERT_EQ(window_->CocoaWin(), nullptr);
  // The window was never shown, so there is no wrapper yet. Each of the five buttons must raise
  // its own exception, which reaches the hook and does not escape from click().
  for (const char* button : {"PushButton1", "PushButton2", "PushButton3", "PushButton4", "PushButton5"}) Press(button);
  ASSERT_EQ(reports_.size(), 5);
  for (const QString& report : reports_) EXPECT_TRUE(report.contains("NilObjectException")) << report.toStdString();
  // The failed read left the field untouched.
  EXPECT_EQ(Field("TFLevel")->text(), QString());
}

TEST(NativeWindowTest, AGoneWindowRaisesNilObjectException) {
  auto* window = new QWidget;
  // The wrapper does not own the widget, but it notices when the widget is deleted: later calls
  // throw and do not touch freed memory.
  NativeWindow native(window);
  EXPECT_EQ(native.level(), 0);
  delete window;
  EXPECT_THROW(native.level(), NilObjectException);
  EXPECT_THROW(native.setOpaque(false), NilObjectException);
  EXPECT_THROW(NativeWindow(nullptr), NilObjectException);
}

}  // namespace
