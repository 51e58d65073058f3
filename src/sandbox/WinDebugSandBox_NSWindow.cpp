/*
 * Lets the window inspect and change its own native properties. An event filter on the content
 * catches its paint events; the first one makes the NativeWindow, and each one draws the circle.
 * The button handlers all reach the native window through CheckedCocoaWin, so they depend on that
 * first paint. "Get" writes a property into its text field and "Set" reads the field back, with no
 * other link between the two.
 */
#include "sandbox/WinDebugSandBox_NSWindow.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/Numbers.h"
#include "sandbox/SandboxCanvas.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

// In the coordinates of whichever widget is painted. Its far edges lie at 110, which fits inside
// the 181 by 132 canvas.
const QRect kCircle(10, 10, 100, 100);

void FillCircle(QPainter& painter, const QColor& color) {
  painter.setRenderHint(QPainter::Antialiasing);
  // Without a pen the ellipse is fill only, with no outline in another colour.
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(kCircle);
}

}  // namespace

WinDebugSandBox_NSWindow::WinDebugSandBox_NSWindow()
    : SandboxWindow({QString::fromUtf8("名称未設定"), QSize(600, 400), QSize(64, 64), QSize(32000, 32000), true}) {
  AddControls({
      {SandboxControlKind::TextField, "TFLevel", QRect(162, 135, 80, 22)},
      {SandboxControlKind::Label, "Label1", QRect(81, 138, 100, 20), "level"},
      {SandboxControlKind::PushButton, "PushButton1", QRect(269, 138, 80, 20), "Get"},
      {SandboxControlKind::PushButton, "PushButton2", QRect(358, 138, 80, 20), "Set"},
      {SandboxControlKind::Label, "Label2", QRect(82, 170, 100, 20), "styleMask"},
      {SandboxControlKind::PushButton, "PushButton3", QRect(358, 170, 80, 20), "Set"},
      {SandboxControlKind::PushButton, "PushButton4", QRect(269, 170, 80, 20), "Get"},
      {SandboxControlKind::TextField, "TFStyle", QRect(162, 167, 80, 22)},
      {SandboxControlKind::PushButton, "PushButton5", QRect(269, 201, 169, 20), "Set ClearColor"},
      {SandboxControlKind::Canvas, "Canvas1", QRect(61, 221, 181, 132)},
  });
  Control<SandboxCanvas>("Canvas1")->SetPaint([](QPainter& painter) { FillCircle(painter, QColor(255, 170, 153)); });
  // The filter lets the window draw on the content widget without a subclass of it.
  Content()->installEventFilter(this);
  On(Control<QPushButton>("PushButton1"), &QPushButton::clicked, [this] { PushButton1_Action(); });
  On(Control<QPushButton>("PushButton2"), &QPushButton::clicked, [this] { PushButton2_Action(); });
  On(Control<QPushButton>("PushButton3"), &QPushButton::clicked, [this] { PushButton3_Action(); });
  On(Control<QPushButton>("PushButton4"), &QPushButton::clicked, [this] { PushButton4_Action(); });
  On(Control<QPushButton>("PushButton5"), &QPushButton::clicked, [this] { PushButton5_Action(); });
}

bool WinDebugSandBox_NSWindow::eventFilter(QObject* watched, QEvent* event) {
  // The content widget paints nothing of its own, so the circle drawn here stays.
  if (watched == Content() && event->type() == QEvent::Paint) ErrMng::Guarded([this] { Event_Paint(); });
  // The paint event is not consumed: the content widget still gets it, after the circle has been
  // drawn.
  return SandboxWindow::eventFilter(watched, event);
}

void WinDebugSandBox_NSWindow::Event_Paint() {
  // Made here and not in the constructor, since a widget being painted has been shown and so its
  // native window exists. Later paints keep the same object.
  if (!cocoaWin_) cocoaWin_ = std::make_unique<NativeWindow>(this);
  // Qt allows a painter on a widget only during that widget's paint event, so this may be called
  // only from the filter. The local painter ends before the event goes on to the content.
  QPainter painter(Content());
  FillCircle(painter, QColor(153, 170, 255));
}

// Const applies to the pointer and not to the object it owns, so the handlers can still change the
// window through the result.
NativeWindow& WinDebugSandBox_NSWindow::CheckedCocoaWin() const {
  if (!cocoaWin_) throw NilObjectException(QStringLiteral("CocoaWin is nil: the window has not painted yet"));
  return *cocoaWin_;
}

void WinDebugSandBox_NSWindow::PushButton1_Action() {
  Control<QLineEdit>("TFLevel")->setText(QString::number(CheckedCocoaWin().level()));
}

// "3.9" sets level 3 and "-3.9" sets level -3.
void WinDebugSandBox_NSWindow::PushButton2_Action() {
  // Numbers are truncated toward zero and saturate.
  CheckedCocoaWin().setLevel(Numbers::ToInt64(Numbers::Val(Control<QLineEdit>("TFLevel")->text())));
}

// The mask is entered as the decimal sum of its bits: the bits 1, 2 and 8 are typed as 11. Unlike
// the level, it is narrowed to 32 bits.
void WinDebugSandBox_NSWindow::PushButton3_Action() {
  CheckedCocoaWin().setStyleMask(Numbers::ToInt32(Numbers::Val(Control<QLineEdit>("TFStyle")->text())));
}

void WinDebugSandBox_NSWindow::PushButton4_Action() {
  Control<QLineEdit>("TFStyle")->setText(QString::number(CheckedCocoaWin().styleMask()));
}

void WinDebugSandBox_NSWindow::PushButton5_Action() {
  // No handler here makes the window opaque again. The update() that follows schedules a repaint
  // so that the change can show.
  CheckedCocoaWin().setOpaque(false);
  update();
}
