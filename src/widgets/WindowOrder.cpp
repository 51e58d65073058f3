#include "widgets/WindowOrder.h"

#include "core/ScreenInfo.h"

#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {

// Frontmost first. Windows that were deleted leave null slots, dropped at the next change.
std::vector<QPointer<QWidget>>& Order() {
  static std::vector<QPointer<QWidget>> order;
  return order;
}

class Watcher : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
        // Sent before the window is mapped: the place set here is the one it opens at.
        if (watched->isWidgetType()) WindowOrder::KeepOnScreen(static_cast<QWidget*>(watched));
        [[fallthrough]];
      case QEvent::WindowActivate:
      case QEvent::ZOrderChange:
        if (watched->isWidgetType()) WindowOrder::BringToFront(static_cast<QWidget*>(watched));
        break;
      default:
        break;
    }
    return false;
  }
};

}  // namespace

namespace WindowOrder {

void Install() {
  static QPointer<Watcher> watcher;
  if (watcher || !qApp) return;
  watcher = new Watcher(qApp);  // owned by the application
  qApp->installEventFilter(watcher);
}

bool TakesPart(const QWidget* widget) {
  if (!widget || !widget->isWindow()) return false;
  const Qt::WindowType type = widget->windowType();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

void BringToFront(QWidget* window) {
  if (!TakesPart(window)) return;
  std::vector<QPointer<QWidget>>& order = Order();
  std::erase_if(order, [window](const QPointer<QWidget>& slot) { return slot.isNull() || slot.data() == window; });
  order.insert(order.begin(), window);
}

void ShowInFront(QWidget* window) {
  if (!window) return;
  window->show();
  window->raise();
  window->activateWindow();
  BringToFront(window);
}

namespace {

std::vector<QWidget*> Ordered(bool withHidden) {
  std::vector<QWidget*> windows;
  for (const QPointer<QWidget>& slot : Order())
    if (slot && (withHidden || slot->isVisible()) && TakesPart(slot)) windows.push_back(slot.data());
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isVisible() || !TakesPart(widget)) continue;
    if (std::find(windows.begin(), windows.end(), widget) == windows.end()) windows.push_back(widget);
  }
  return windows;
}

// The frame around a window's geometry: its own once it was shown with one, else that of another
// shown window with a title bar (the window manager frames them alike), else none.
QMargins FrameMargins(const QWidget* window) {
  const auto margins = [](const QWidget* w) {
    const QRect frame = w->frameGeometry(), inner = w->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
  };
  if (window->windowFlags() & Qt::FramelessWindowHint) return {};
  if (window->frameGeometry() != window->geometry()) return margins(window);
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == window || !other->isVisible() || !TakesPart(other) || (other->windowFlags() & Qt::FramelessWindowHint))
      continue;
    if (other->frameGeometry() != other->geometry()) return margins(other);
  }
  return {};
}

}  // namespace

void KeepOnScreen(QWidget* window) {
  if (!window) return;
  // Floating tool windows with a title bar are windows the user works with; frameless ones (a
  // slideshow's bar, a dragged tab) place themselves.
  const bool floating = window->isWindow() && window->windowType() == Qt::Tool &&
                        !(window->windowFlags() & Qt::FramelessWindowHint);
  if (!(TakesPart(window) || floating) || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    return;
  const QMargins margins = FrameMargins(window);
  const QRect frame = window->geometry().marginsAdded(margins);
  const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  const QRect anchor = parent && parent->isVisible() ? parent->frameGeometry() : frame;
  const QRect area = ScreenInfo::Current()->AvailableFor(anchor);
  // Judged by the window's own area: a frame edge the platform draws just past the screen's edge
  // (a window flush with it) is no reason to move it.
  if (area.isEmpty() || area.contains(window->geometry())) return;
  QRect fitted = ScreenInfo::FitInside(frame, area, window->minimumSize().grownBy(margins));
  // Left to the window manager's placement, it is only made small enough.
  if (!window->testAttribute(Qt::WA_Moved)) {
    if (fitted.size() != frame.size()) window->resize(fitted.marginsRemoved(margins).size());
    return;
  }
  window->setGeometry(fitted.marginsRemoved(margins));
}

std::vector<QWidget*> FrontToBack() { return Ordered(false); }

std::vector<QWidget*> FrontToBackAll() { return Ordered(true); }

}  // namespace WindowOrder
