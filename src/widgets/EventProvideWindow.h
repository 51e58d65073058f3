#pragma once
// A window that routes its own mouse input to marked controls: a press that reaches the window
// (no child took it) gives the keyboard focus to its DefaultKeyAccepter control, and wheel
// events that no child took move its DefaultWheelAccepter scroll bars by line steps.
//
// The marked controls are chosen once, at the first show, among all descendants in creation
// order (the last marked one wins); a scroll bar is horizontal when it is wider than high,
// else vertical. Controls added later are not considered.
//
// The events come after the window's own handling; unset ones answer false. A wheel notch
// down (or right) is +1: the bars move before MouseWheel runs, whatever it answers. Parts of a
// notch (high-resolution wheels) are carried to the next event; an event that adds up to no
// whole notch is not passed on. Main thread only.
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <cstdint>
#include <functional>

class EventProvideWindow : public QWidget {
  Q_OBJECT

 public:
  explicit EventProvideWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  std::function<void()> Open;
  std::function<bool(int64_t x, int64_t y)> MouseDown;
  std::function<bool(int64_t x, int64_t y, int64_t deltaX, int64_t deltaY)> MouseWheel;

 protected:
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void ChooseDefaultAccepters();

  bool opened_ = false;
  QPointer<QWidget> DefAcc_Key;
  QPointer<QScrollBar> DefAcc_ScrollX;
  QPointer<QScrollBar> DefAcc_ScrollY;
  // Eighths of a degree not yet turned into whole notches.
  int wheelRestX_ = 0;
  int wheelRestY_ = 0;
};
