#include "widgets/BorderlessFloatWindow.h"

#include "core/RbExWinMng.h"
#include "core/ScreenInfo.h"

#include <QResizeEvent>

BorderlessFloatWindow::BorderlessFloatWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
}

void BorderlessFloatWindow::Show() { RbExWinMng::OrderFront(this); }

void BorderlessFloatWindow::PlaceUnder(const QRect& anchor) {
  anchor_ = anchor;
  Replace();
}

QRect BorderlessFloatWindow::PlaceUnder(const QRect& anchor, const QSize& size, const QRect& area) {
  QRect place(QPoint(anchor.left(), anchor.bottom() + 1), size);
  if (!area.isEmpty() && place.bottom() > area.bottom() && anchor.top() - area.top() > area.bottom() - anchor.bottom())
    place.moveBottom(anchor.top() - 1);
  return ScreenInfo::FitInside(place, area);
}

void BorderlessFloatWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Replace();
}

void BorderlessFloatWindow::Replace() {
  if (!anchor_) return;
  // The screen of the anchor's corner: an anchor of no height still names one.
  const QRect area = ScreenInfo::Current()->AvailableFor(QRect(anchor_->topLeft(), anchor_->size().expandedTo(QSize(1, 1))));
  const QRect place = PlaceUnder(*anchor_, size(), area);
  // A frameless window: its own area is its frame, so the place holds before the first show too.
  if (place != geometry()) setGeometry(place);
}
