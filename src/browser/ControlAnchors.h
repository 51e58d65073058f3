#pragma once
// Keeps controls at fixed distances from chosen edges of their parent while the parent is
// resized, the way a form's anchors do: an anchored edge keeps its distance to the same edge of
// the parent; with both edges of an axis anchored the control stretches, with only the far edge
// it moves, and with neither it stays where it is. The control's place is taken as it is at each
// resize, so moves made by code in between are kept. Widgets only; main thread.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <vector>

class QWidget;

class ControlAnchors : public QObject {
 public:
  enum Edge { None = 0, Left = 1, Top = 2, Right = 4, Bottom = 8 };

  explicit ControlAnchors(QObject* owner = nullptr);

  // Anchors the control to those edges (a combination of Edge) of its current parent, whose
  // size now is the starting point. A control anchored again takes the new edges.
  void Anchor(QWidget* control, int edges);
  int EdgesOf(const QWidget* control) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QPointer<QWidget> control;
    int edges = None;
  };
  // Moves the parent's anchored controls by the parent's change of size since the last look.
  void Follow(QWidget* parent);

  std::vector<Entry> entries_;
  QHash<const QObject*, QSize> parentSizes_;
};
