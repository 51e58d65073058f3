#include "viewer/InfoTargetIF.h"

#include "viewer/ViewerServices.h"

#include "core/ErrMng.h"
#include "widgets/WindowOrder.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

void SetTarget(const std::shared_ptr<OrvelFile>& file) {
  if (FileInfoService::FInfoViewer_GetTarget() != file) FileInfoService::FInfoViewer_SetTarget(file);
}

// Hands in the file of each window of the kind that comes to the front, as the program's window
// order counts it: shown or activated.
class FrontWatcher : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show && event->type() != QEvent::WindowActivate) return false;
    if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow()) return false;
    if (auto* window = dynamic_cast<InfoTargetIF*>(watched))
      ErrMng::Guarded([window] { SetTarget(window->FileForInfo()); });
    return false;
  }
};

void InstallWatcher() {
  static QPointer<FrontWatcher> watcher;
  if (watcher || !qApp) return;
  watcher = new FrontWatcher(qApp);  // owned by the application
  qApp->installEventFilter(watcher);
}

}  // namespace

InfoTargetIF::InfoTargetIF() { InstallWatcher(); }

InfoTargetIF* InfoTargetIF::Front() {
  for (QWidget* window : WindowOrder::FrontToBack())
    if (auto* found = dynamic_cast<InfoTargetIF*>(window)) return found;
  return nullptr;
}

void InfoTargetIF::Offer(const QWidget* window, const std::shared_ptr<OrvelFile>& file) {
  const InfoTargetIF* front = Front();
  if (front && front != dynamic_cast<const InfoTargetIF*>(window)) return;
  SetTarget(file);
}
