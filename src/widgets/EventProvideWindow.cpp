/*
 * Hands mouse input that reaches the window to a focus control and up to two scroll bars, then to
 * the callbacks. The first show picks these targets; until then the pointers are null and only the
 * callbacks react. A target deleted later reads as null through its QPointer and is skipped.
 */
#include "widgets/EventProvideWindow.h"

#include "widgets/DefaultKeyAccepter.h"
#include "widgets/DefaultWheelAccepter.h"
#include "widgets/LocalPoint.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace {

// One notch of a standard wheel, in eighths of a degree.
constexpr int kNotch = 120;

// Whole notches in rest (wheel down or right positive), leaving the remainder there.
int64_t TakeNotches(int& rest) {
  // Division truncates toward zero, so both directions behave alike: a rest of -300 gives -2
  // notches and leaves -60.
  const int notches = rest / kNotch;
  rest -= notches * kNotch;
  return notches;
}

void StepBy(QScrollBar* bar, int64_t notches) {
  if (!bar || notches == 0) return;
  bar->setValue(bar->value() + static_cast<int>(notches * bar->singleStep()));
}

}  // namespace

EventProvideWindow::EventProvideWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

void EventProvideWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (opened_) return;
  // Set before Open runs, so a show nested in that callback does not raise it again.
  opened_ = true;
  ChooseDefaultAccepters();
  if (Open) Open();
}

void EventProvideWindow::ChooseDefaultAccepters() {
  // findChildren walks depth-first in creation order: the last marked control wins.
  const QList<QWidget*> controls = findChildren<QWidget*>();
  for (QWidget* control : controls)
    if (dynamic_cast<DefaultKeyAccepter*>(control)) DefAcc_Key = control;
  for (QWidget* control : controls) {
    auto* bar = qobject_cast<QScrollBar*>(control);
    if (!bar || !dynamic_cast<DefaultWheelAccepter*>(control)) continue;
    if (bar->height() < bar->width())
      DefAcc_ScrollX = bar;
    else
      DefAcc_ScrollY = bar;
  }
}

void EventProvideWindow::mousePressEvent(QMouseEvent* event) {
  if (DefAcc_Key) DefAcc_Key->setFocus(Qt::MouseFocusReason);
  const Coordinates::sPoint p = LocalPoint::Of(event->position());
  event->setAccepted(MouseDown && MouseDown(p.x, p.y));
}

void EventProvideWindow::wheelEvent(QWheelEvent* event) {
  // Qt reports wheel up as positive; subtracting makes down positive, the way a scroll bar's value
  // grows.
  wheelRestX_ -= event->angleDelta().x();
  wheelRestY_ -= event->angleDelta().y();
  const int64_t deltaX = TakeNotches(wheelRestX_);
  const int64_t deltaY = TakeNotches(wheelRestY_);
  if (deltaX == 0 && deltaY == 0) {
    event->ignore();
    return;
  }
  StepBy(DefAcc_ScrollY, deltaY);
  StepBy(DefAcc_ScrollX, deltaX);
  const Coordinates::sPoint p = LocalPoint::Of(event->position());
  // Acceptance follows the callback alone, whether or not a bar has moved.
  event->setAccepted(MouseWheel && MouseWheel(p.x, p.y, deltaX, deltaY));
}
