#include "widgets/DragableCanvas.h"

#include "core/Math.h"
#include "core/Numbers.h"
#include "widgets/LocalPoint.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

#include <cstdlib>

namespace {

// A window placed by code stays where the compositor puts it there.
bool CannotPlaceWindows() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

DragableCanvas::DragableCanvas(QWidget* parent) : QWidget(parent) {}

void DragableCanvas::mousePressEvent(QMouseEvent* event) {
  const Coordinates::sPoint p = LocalPoint::Of(event->position());
  ClickMouseX = p.x;
  ClickMouseY = p.y;
  IsDragStarted = false;
  tracking_ = MouseDown && MouseDown(p.x, p.y);
  event->setAccepted(tracking_);
}

void DragableCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_) {
    event->ignore();
    return;
  }
  const Coordinates::sPoint p = LocalPoint::Of(event->position());
  DragTo(p.x, p.y);
}

void DragableCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (!tracking_) {
    event->ignore();
    return;
  }
  tracking_ = false;
  const Coordinates::sPoint p = LocalPoint::Of(event->position());
  if (MouseUp) MouseUp(p.x, p.y);
}

void DragableCanvas::DragTo(int64_t x, int64_t y) {
  if (!IsDragStarted) {
    if (std::abs(x - ClickMouseX) <= 2 && std::abs(y - ClickMouseY) <= 2) return;
    IsDragStarted = true;
    // The compositor moves the window from here on.
    if (ShouldMoveWindow && CannotPlaceWindows())
      if (QWindow* handle = window()->windowHandle()) handle->startSystemMove();
  }
  if (ShouldMoveWindow && CannotPlaceWindows()) return;

  QWidget* const moved = ShouldMoveWindow ? window() : this;
  // A window is placed by its content area; a child by its position in the parent.
  const QPoint current = ShouldMoveWindow ? moved->geometry().topLeft() : moved->pos();
  const int64_t left = current.x();
  const int64_t top = current.y();
  const int64_t newLeft = Math::Between(x + left - ClickMouseX, DragMinX, DragMaxX);
  const int64_t newTop = Math::Between(y + top - ClickMouseY, DragMinY, DragMaxY);
  const bool changed = (!IsLockX && newLeft != left) || (!IsLockY && newTop != top);
  if (!changed) return;

  const QPoint target(Numbers::ToInt32(IsLockX ? left : newLeft), Numbers::ToInt32(IsLockY ? top : newTop));
  if (ShouldMoveWindow) {
    // move() places the frame; shift by the frame's offset so that the content lands on target.
    moved->move(target - (moved->geometry().topLeft() - moved->pos()));
  } else {
    moved->move(target);
  }
  if (MouseDrag) MouseDrag(x, y);
}
