#pragma once
// The see-through window that carries a dragged toolbar place under the pointer. The view makes
// one when a press on a place becomes a drag; Init places it with the grab point under the
// pointer and starts following. Every 100 ms it moves to the pointer, works out whether the
// pointer is inside the view (strictly: the view's first row and column count as outside), and
// tells the view when the pointer moves over the row, leaves it or comes back; at the release
// it tells the view whether the place was dropped inside or outside, fades out over 1 s and
// closes.
//
// Opacity shows the outcome: 0.9 over the view, pulsing between 0.3 and 0.7 outside. The window
// is a tooltip-type plain box, never activated, so the folder window keeps the focus; it deletes
// itself when it closes. Pointer and button from InputState (the view keeps the implicit grab,
// so the release is seen outside its window too), time from Clock. Main thread only.
#include "widgets/TransparentWindow.h"

#include <QPointF>
#include <QPointer>

#include <cstdint>
#include <memory>

class QTimer;
class ToolBarItemView;
class ToolBarView;

class ToolBarItemWinDragging : public TransparentWindow {
 public:
  // Hidden until Init.
  explicit ToolBarItemWinDragging(QWidget* parent = nullptr);
  ~ToolBarItemWinDragging() override;

  // Places and shows the window with the grab point (x, y inside the item) under the pointer and
  // starts following. False, with the window closed, for a missing view or item or when the
  // button is already up.
  bool Init(int64_t x, int64_t y, ToolBarView* view, std::shared_ptr<ToolBarItemView> item);
  // To the front of its level without activation.
  void Show();
  // One step; the timer calls it, tests call it directly.
  void TimerMCnt_Action();
  QTimer* TimerMCnt() const { return TimerMCnt_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowWindow();
  void CloseWindow();

  QPointF PFirst;
  QPointer<ToolBarView> TargetView;
  std::shared_ptr<ToolBarItemView> Item;
  bool IsItemOnViewLastTime = false;
  QTimer* TimerMCnt_;
};
