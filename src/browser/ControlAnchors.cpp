/*
 * Holds a flat list of controls with their edges, and one remembered size for each watched parent.
 * Anchor fills both and installs this object as the parent's event filter; a resize event then
 * leads to Follow, which applies the change of size to that parent's entries.
 */
#include "browser/ControlAnchors.h"

#include <QEvent>
#include <QWidget>

ControlAnchors::ControlAnchors(QObject* owner) : QObject(owner) {}

void ControlAnchors::Anchor(QWidget* control, int edges) {
  if (!control || !control->parentWidget()) return;
  QWidget* parent = control->parentWidget();
  for (Entry& entry : entries_) {
    if (entry.control == control) {
      entry.edges = edges;
      return;
    }
  }
  entries_.push_back({control, edges});
  if (!parentSizes_.contains(parent)) {
    parentSizes_.insert(parent, parent->size());
    parent->installEventFilter(this);
    // Forgets the size with the parent. Otherwise a new widget at the same address would pass for
    // one already watched and get no event filter.
    connect(parent, &QObject::destroyed, this, [this, parent] { parentSizes_.remove(parent); });
  }
}

int ControlAnchors::EdgesOf(const QWidget* control) const {
  for (const Entry& entry : entries_)
    if (entry.control == control) return entry.edges;
  return None;
}

bool ControlAnchors::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched->isWidgetType()) Follow(static_cast<QWidget*>(watched));
  return QObject::eventFilter(watched, event);
}

void ControlAnchors::Follow(QWidget* parent) {
  // A hidden parent's resize arrives later without its old size, so the last size seen is kept.
  const QSize before = parentSizes_.value(parent, parent->size());
  const QSize now = parent->size();
  // Stored before anything can return, so the same change is not applied twice.
  parentSizes_.insert(parent, now);
  const int dw = now.width() - before.width();
  const int dh = now.height() - before.height();
  if (dw == 0 && dh == 0) return;
  for (const Entry& entry : entries_) {
    QWidget* control = entry.control;
    // A destroyed control leaves a null pointer in its entry, which is passed over.
    if (!control || control->parentWidget() != parent) continue;
    QRect r = control->geometry();
    // With dw = 30, Left and Right together widen a 100-pixel control to 130; Right alone shifts
    // it by 30 and keeps its width.
    if (entry.edges & Right) {
      if (entry.edges & Left)
        r.setWidth(r.width() + dw);
      else
        r.moveLeft(r.left() + dw);
    }
    if (entry.edges & Bottom) {
      if (entry.edges & Top)
        r.setHeight(r.height() + dh);
      else
        r.moveTop(r.top() + dh);
    }
    if (r != control->geometry()) control->setGeometry(r);
  }
}
