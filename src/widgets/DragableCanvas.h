#pragma once
// A control the user drags with the mouse: the control itself moves inside its window (a pane
// separator), or, with ShouldMoveWindow, its whole window moves (a window dragged by its
// content). The motion starts once the pointer has left a 2 px dead zone (per axis) around the
// press, keeps the pressed point under the pointer, can be locked per axis and is clamped to
// [DragMin, DragMax] (the minimum wins when the two cross).
//
// The press is taken only when MouseDown answers true; otherwise it is ignored (it reaches the
// parent) and the canvas does not follow the pointer. MouseDrag is raised only when something
// moved. Coordinates are the canvas's own. Unset events are unhandled (MouseDown answers false).
//
// With ShouldMoveWindow the bounds apply to the window's content position. On native Wayland
// a program cannot place its windows: there the drag is handed to the compositor once past the
// dead zone, without bounds. Main thread only.
#include <QWidget>

#include <cstdint>
#include <functional>

class DragableCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit DragableCanvas(QWidget* parent = nullptr);

  bool ShouldMoveWindow = false;
  bool IsLockX = false;
  bool IsLockY = false;
  int64_t DragMinX = 0;
  int64_t DragMinY = 0;
  int64_t DragMaxX = 32000;
  int64_t DragMaxY = 32000;

  std::function<bool(int64_t x, int64_t y)> MouseDown;
  std::function<void(int64_t x, int64_t y)> MouseDrag;
  std::function<void(int64_t x, int64_t y)> MouseUp;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  // Where the last press was, in the canvas's coordinates.
  int64_t ClickMouseX = 0;
  int64_t ClickMouseY = 0;
  // The pointer has left the dead zone since the last press.
  bool IsDragStarted = false;

 private:
  void DragTo(int64_t x, int64_t y);

  // The current press was taken (MouseDown answered true) and not yet released.
  bool tracking_ = false;
};
