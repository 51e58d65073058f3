#pragma once
// A hierarchical list box with spring-loaded rows: while something is dragged over the list the
// row under the pointer is selected, and when the pointer then rests on it for longer than
// SpringDelayMillSec the row expands, Change and DragSpring are raised and the row stays
// selected. Selection changes caused by the drag itself are not reported. A drop is handed to
// the holder with the row under the pointer.
//
// The rest is watched by a 10 ms timer, so the event loop keeps running while the pointer
// rests. The pointer position comes from InputState and the time from Clock. A drag ends when
// it leaves the list or drops: a drag from another program shows no button state on X11.
// Main thread only.
#include "widgets/HierListBox.h"

#include <QMimeData>
#include <QPoint>
#include <QTimer>

#include <cstdint>
#include <functional>

class SpringListBox : public HierListBox {
 public:
  explicit SpringListBox(QWidget* parent = nullptr, int columnCount = 1);

  int64_t SpringDelayMillSec = 1000;
  bool ShouldRestoreOnDragExit = false;

  // Events for the holder. A drag item is the dragged data.
  // Painting hooks in cell coordinates (g.window() is the cell); see HierListBox.
  std::function<bool(QPainter& g, int64_t row, int64_t column)> CellBackDropPaint;
  std::function<bool(QPainter& g, int64_t row, int64_t column, int64_t x, int64_t y)> CellTextPaint;
  std::function<void(const QMimeData* item, int64_t row)> DragSpring;
  std::function<void()> Change;
  // True refuses the drag.
  // action: what a drop brings the items in by, of what their source allows
  // (DropChoice::ForItems), which the source is told; a source that allows neither a copy nor a
  // move is refused.
  std::function<bool(const QMimeData* item, Qt::DropAction action)> DragEnter;
  std::function<void(const QMimeData* item, Qt::DropAction action)> DragExit;
  std::function<void(const QMimeData* item, int64_t row, Qt::DropAction action)> DropObject;

  // Whether the named event is handled by a subclass or the holder.
  virtual bool IsEventImplemented(const QString& name) const;

  // One check of a resting drag, as the timer makes it every 10 ms.
  void SpringCheck();
  bool IsWaitingForSpring() const { return waiting_; }

  // The row at height y of the list (heading included when shown), -1 for none.
  int64_t Prv_GetRowIndexAtY(int64_t y) const;

 protected:
  // The holder's Change by default; a subclass raises its own.
  virtual void RaiseChange();

  bool CellBackgroundPaintEvent(QPainter& g, int64_t row, int column, const QRect& cell) override;
  bool CellTextPaintEvent(QPainter& g, int64_t row, int column, int x, int y) override;
  void ChangeEvent() override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void StopWaiting();
  // Viewport coordinates to the list's own (heading included).
  int64_t ListY(int viewportY) const;

  bool Prv_IsOnDragOver = false;
  int64_t Prv_SavedListIndex = -1;
  // The resting drag being watched.
  bool waiting_ = false;
  bool fired_ = false;
  int64_t waitRow_ = -1;
  int64_t t0_ = 0;
  QPoint screenPos_;
  const QMimeData* dragItem_ = nullptr;
  QTimer timer_;
};
