// The frame every developer test window stands on: window record, control records, locks,
// guarded handlers and the implicit instance.
#include "sandbox/SandboxCanvas.h"
#include "sandbox/SandboxRegistration.h"
#include "sandbox/SandboxWindow.h"

#include "core/ErrMng.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Drives the window frame through two small subclasses, one resizable with controls of several
// kinds and one of fixed size. The tests read back the flags, geometry and control properties that
// the records ask for, throw from a handler, and follow the implicit instance from creation to
// deletion. The last two tests turn to the launcher's name table and to the canvas's painting
// order. Handlers and hooks set through static calls outlive a test, so each test that sets them
// clears or replaces them on exit.
class FrameTestWindow : public SandboxWindow {
 public:
  FrameTestWindow() : SandboxWindow({QStringLiteral("Frame"), QSize(300, 200), QSize(100, 80), QSize(800, 600), true}) {
    // The order of the records matters: the first test expects Push to follow Field in the tab
    // order. Bevel names no anchors and is expected to stay at the top left when the window grows.
    AddControls({
        {SandboxControlKind::BevelButton, "Bevel", QRect(10, 10, 80, 22), "B"},
        {SandboxControlKind::TextField, "Field", QRect(10, 40, 80, 22), "72"},
        {SandboxControlKind::PushButton, "Push", QRect(200, 160, 80, 20), "P",
         ControlAnchors::Right | ControlAnchors::Bottom},
        {SandboxControlKind::Canvas, "Canvas", QRect(100, 10, 180, 140), "",
         ControlAnchors::Left | ControlAnchors::Top | ControlAnchors::Right | ControlAnchors::Bottom},
        {SandboxControlKind::Label, "Bold", QRect(10, 70, 80, 20), "<b>x</b>", ControlAnchors::Left, true, 13},
        {SandboxControlKind::ScrollBar, "Bar", QRect(10, 100, 15, 60), ""},
    });
  }
};

class FixedTestWindow : public SandboxWindow {
 public:
  // Gives only a title and a size; with the remaining fields left at their defaults the window
  // must not be resizable.
  FixedTestWindow() : SandboxWindow({QStringLiteral("Fixed"), QSize(408, 533)}) {}
};

TEST(SandboxWindowTest, TheRecordsMakeTheWindowAndItsControls) {
  auto* window = new FrameTestWindow;
  // Nothing closes the window in this test, so WA_DeleteOnClose does not fire and this is the only
  // delete.
  TestSupport::OnExit close([window] { delete window; });
  window->show();
  EXPECT_EQ(window->windowTitle(), "Frame");
  EXPECT_EQ(window->Content()->size(), QSize(300, 200));
  EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  ASSERT_NE(window->menuWidget(), nullptr);

  auto* bevel = window->Control<QPushButton>("Bevel");
  ASSERT_NE(bevel, nullptr);
  EXPECT_TRUE(bevel->isFlat());
  EXPECT_EQ(bevel->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(bevel->geometry(), QRect(10, 10, 80, 22));
  ASSERT_NE(window->Control<QLineEdit>("Field"), nullptr);
  EXPECT_EQ(window->Control<QLineEdit>("Field")->text(), "72");
  EXPECT_FALSE(window->Control<QPushButton>("Push")->autoDefault());
  EXPECT_EQ(window->Control<QLineEdit>("Field")->nextInFocusChain(), window->Control<QPushButton>("Push"));
  auto* bold = window->Control<QLabel>("Bold");
  // The label's text is "<b>x</b>": plain format shows the tags as characters, and the bold font
  // comes from the record's flag instead.
  EXPECT_EQ(bold->textFormat(), Qt::PlainText);
  EXPECT_TRUE(bold->font().bold());
  EXPECT_EQ(bold->font().pixelSize(), 13);
  // The record states no orientation; a bar 15 wide and 60 high must stand upright.
  EXPECT_EQ(window->Control<QScrollBar>("Bar")->orientation(), Qt::Vertical);
  EXPECT_EQ(window->Control<QSlider>("Bevel"), nullptr);  // wrong type: none

  // Locked edges keep their distances: the canvas stretches, the button follows the corner.
  window->resize(window->width() + 50, window->height() + 30);
  QApplication::processEvents();
  EXPECT_EQ(window->Content()->size(), QSize(350, 230));
  // The canvas is anchored on all four sides, so its corner stays and its size takes the whole
  // growth: 180 + 50 = 230 wide, 140 + 30 = 170 high.
  EXPECT_EQ(window->Control<SandboxCanvas>("Canvas")->geometry(), QRect(100, 10, 230, 170));
  // Anchored right and bottom only, the button keeps its size and moves: 200 + 50 = 250 and 160 +
  // 30 = 190.
  EXPECT_EQ(window->Control<QPushButton>("Push")->geometry(), QRect(250, 190, 80, 20));
  EXPECT_EQ(bevel->geometry(), QRect(10, 10, 80, 22));
}

TEST(SandboxWindowTest, AFixedWindowKeepsItsContentSize) {
  auto* window = new FixedTestWindow;
  TestSupport::OnExit close([window] { delete window; });
  window->show();
  // Asks for far more than the fixed size; Qt holds resize() within the minimum and maximum size,
  // so the content must come out unchanged.
  window->resize(900, 900);
  QApplication::processEvents();
  EXPECT_EQ(window->Content()->size(), QSize(408, 533));
  // The window as a whole is fixed too, so that no resize handle is offered.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_EQ(window->size(), window->minimumSize());
}

TEST(SandboxWindowTest, AnExceptionFromAHandlerReachesTheReportAndNotTheEventLoop) {
  std::vector<QString> reports;
  ErrMng::SetSyslogSink([](int, const QString&) {});
  ErrMng::SetExceptionReportHook([&](const std::exception_ptr& e) {
    reports.push_back(ErrMng::ExceptionText(e));
    return false;
  });
  // The hook writes to the local vector by reference. Locals are destroyed in reverse order, so
  // the hook is cleared before the vector is gone.
  TestSupport::OnExit restore([] {
    ErrMng::SetExceptionReportHook(nullptr);
    ErrMng::SetSyslogSink(nullptr);
  });
  auto* window = new FrameTestWindow;
  TestSupport::OnExit close([window] { delete window; });
  int values = 0;
  window->On(window->Control<QPushButton>("Push"), &QPushButton::clicked, [] { throw std::runtime_error("boom"); });
  auto* bar = window->Control<QScrollBar>("Bar");
  window->On(bar, &QScrollBar::valueChanged, [&](int value) { values = value; });
  // click() runs the handler before it returns, so an exception that got past the guard would
  // surface right here in the test.
  window->Control<QPushButton>("Push")->click();
  // A handler that threw must not disturb the others: this one still runs and receives the
  // signal's argument.
  bar->setValue(7);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].contains("boom")) << reports[0].toStdString();
  EXPECT_EQ(values, 7);
}

TEST(SandboxWindowTest, TheImplicitInstanceIsTheOpenWindowUntilItCloses) {
  QPointer<FrameTestWindow> first = SandboxInstance<FrameTestWindow>();
  ShowSandboxWindow<FrameTestWindow>();
  // Showing must reuse the window that SandboxInstance made, not open a second one.
  EXPECT_EQ(SandboxInstance<FrameTestWindow>(), first.data());
  EXPECT_TRUE(first->isVisible());
  first->close();
  QApplication::processEvents();
  // Closing only schedules the deletion, and processEvents() leaves DeferredDelete events queued.
  // Without this call the pointer would still be set below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  QPointer<FrameTestWindow> second = SandboxInstance<FrameTestWindow>();
  // Checked against null only, since a new window may get the address of the deleted one.
  EXPECT_NE(second.data(), nullptr);
  delete second.data();
}

TEST(SandboxWindowTest, TheLauncherTableOpensOnlyRegisteredClasses) {
  int shown = 0;
  SandboxRegistration::AddWindow("SandboxFrameTest_Window", [&] { ++shown; });
  // The registered opener refers to a local counter and the table outlives the test, so the entry
  // is overwritten with one that touches nothing.
  TestSupport::OnExit remove([] { SandboxRegistration::AddWindow("SandboxFrameTest_Window", [] {}); });
  EXPECT_TRUE(SandboxRegistration::HasWindow("SandboxFrameTest_Window"));
  EXPECT_TRUE(SandboxRegistration::ShowWindow("SandboxFrameTest_Window"));
  EXPECT_FALSE(SandboxRegistration::HasWindow("SandboxFrameTest_Nothing"));
  EXPECT_FALSE(SandboxRegistration::ShowWindow("SandboxFrameTest_Nothing"));
  EXPECT_EQ(shown, 1);
}

TEST(SandboxWindowTest, TheCanvasDrawsItsBackdropAtPointSizeThenThePaint) {
  SandboxCanvas canvas;
  canvas.resize(40, 40);
  QImage backdrop(40, 40, QImage::Format_ARGB32);
  backdrop.fill(Qt::red);
  backdrop.setDevicePixelRatio(2.0);  // covers 20 × 20 points
  canvas.SetBackdrop(backdrop);
  canvas.SetPaint([](QPainter& painter) { painter.fillRect(QRect(30, 30, 5, 5), Qt::blue); });
  QImage grab(40, 40, QImage::Format_ARGB32);
  grab.fill(Qt::white);
  // DrawChildren alone leaves out the widget's own background, so the white of the image survives
  // wherever the canvas paints nothing.
  canvas.render(&grab, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(grab.pixelColor(10, 10), QColor(Qt::red));
  // Drawn at one pixel per point, the 40-pixel backdrop would cover this spot in red. With a ratio
  // of 2 it ends at 40 / 2 = 20 points.
  EXPECT_EQ(grab.pixelColor(25, 25), QColor(Qt::white));
  EXPECT_EQ(grab.pixelColor(32, 32), QColor(Qt::blue));
}

}  // namespace
