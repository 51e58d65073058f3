#pragma once
// Fixtures of the tab bar input tests: a bar whose items show their close-box hover state and
// whose protected input state is readable, and real Qt mouse and drag events sent to a bar.
#include "TabBarTestSupport.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <memory>

namespace WidgetsTest {

// A tab whose close-box hover state the test can read and set.
class HoverItem : public MivoTabItem {
 public:
  using MivoTabItem::IsCloseBoxFocused;
  using MivoTabItem::MivoTabItem;
};

class MouseBar : public TestBar {
 public:
  using MivoTabBar::DragEnterTime;
  using MivoTabBar::DragMode;
  using MivoTabBar::LastFocusIndex;

  MouseBar() {
    Events.TabDragStarted = [this](const ItemPtr& item) { log << "dragstarted " + item->Title; };
    Events.DropObject = [this](const QMimeData*, int64_t index, Qt::DropAction) {
      log << QStringLiteral("drop %1").arg(index);
    };
  }

  ItemPtr NewTabItem() override {
    ItemPtr item = MivoTabItem::Create<HoverItem>(this);
    item->Title = QStringLiteral("t%1").arg(made_++);
    return item;
  }

  HoverItem& Tab(int64_t index) const { return static_cast<HoverItem&>(*GetAt(index)); }

 private:
  int made_ = 0;
};

// A mouse event at a bar point; answers whether the bar accepted it.
inline bool SendMouse(QWidget* bar, QEvent::Type type, QPoint local, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(local), QPointF(bar->mapToGlobal(local)), button, buttons, Qt::NoModifier);
  event.setAccepted(false);
  QApplication::sendEvent(bar, &event);
  return event.isAccepted();
}

inline bool Press(QWidget* bar, QPoint p) {
  return SendMouse(bar, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
}
inline void DragTo(QWidget* bar, QPoint p) {
  SendMouse(bar, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}
inline void HoverTo(QWidget* bar, QPoint p) { SendMouse(bar, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
inline void Release(QWidget* bar, QPoint p) {
  SendMouse(bar, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

// A drag of one local file.
inline std::unique_ptr<QMimeData> FileDrag() {
  auto data = std::make_unique<QMimeData>();
  data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/picture.jpg"))});
  return data;
}

// Drag events at a bar point; enter and drop answer whether the bar accepted them.
inline bool DragEnterAt(QWidget* bar, const QMimeData* data, QPoint p) {
  QDragEnterEvent event(p, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &event);
  return event.isAccepted();
}
inline void DragMoveAt(QWidget* bar, const QMimeData* data, QPoint p) {
  QDragMoveEvent event(p, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &event);
}
inline void DragLeave(QWidget* bar) {
  QDragLeaveEvent event;
  QApplication::sendEvent(bar, &event);
}
inline bool DropAt(QWidget* bar, const QMimeData* data, QPoint p) {
  QDropEvent event(QPointF(p), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &event);
  return event.isAccepted();
}

}  // namespace WidgetsTest
