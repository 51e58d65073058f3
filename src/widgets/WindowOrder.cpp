#include "widgets/WindowOrder.h"

#include <QApplication>
#include <QEvent>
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
      case QEvent::WindowActivate:
      case QEvent::Show:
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

}  // namespace

std::vector<QWidget*> FrontToBack() { return Ordered(false); }

std::vector<QWidget*> FrontToBackAll() { return Ordered(true); }

}  // namespace WindowOrder
