#pragma once
// A speech balloon: a rounded body in one flat colour with a triangular pointer on one edge,
// on a clear window. SetPoint places it beside a point or a rectangle on the screen so that the
// pointer's tip touches it, keeps it inside the available area of the screen holding the
// target along the pointer's edge, may pick the side that keeps the most of it visible, and
// hides it AutoHideSeconds later; a balloon whose content is still coming holds that time until
// the content is shown. Subclasses draw their content inside GetContentRect in PaintContent.
//
// Main thread only. The auto-hide timer calls "ExecHide" by name and holds the window weakly.
#include "core/CallbackTarget.h"
#include "core/Coordinates.h"
#include "widgets/TransparentWindow.h"

#include <QColor>

#include <cstdint>
#include <memory>

class TaskWaitRun;

class BallonWindow : public TransparentWindow, public CallbackTarget {
 public:
  explicit BallonWindow(QWidget* parent = nullptr);
  ~BallonWindow() override;

  const MethodTable& CallbackMethods() const override;

  // The edge that carries the pointer: 0 top, 1 right, 2 bottom, 3 left (the default).
  int64_t Direction = 3;
  // The screen point the tip aims at; (0, 0) until SetPoint.
  Coordinates::sPoint PDirection;
  // 0 or less: the balloon never hides by itself.
  double AutoHideSeconds = 5.0;
  std::shared_ptr<TaskWaitRun> AutoHideRunner;

  // The body, in window coordinates.
  Coordinates::sRect GetContentRect() const;
  // Places the window beside the target (screen coordinates) and restarts the auto-hide timer
  // (RestartAutoHide); it does not show the window. Nothing happens for an unknown Direction.
  void SetPoint(Coordinates::sRect target, bool autoDirection);
  void SetPoint(int64_t x, int64_t y, bool autoDirection);
  // Stops the auto-hide timer left from before and starts it anew from now, unless the time is
  // held; none with AutoHideSeconds 0 or less.
  void RestartAutoHide();
  // Holds the auto-hide time while the content is coming (the timer stopped, restarts start
  // nothing), until ReleaseAutoHide, from which it counts.
  void HoldAutoHide();
  void ReleaseAutoHide();
  // Shows the window without activating it and brings it to the front.
  virtual void Show();
  // Hides the window; it stays open and Show brings it back.
  void ExecHide();
  // The style's "app.balloon" fillColor, read on every call.
  QColor BGColor() const;

 protected:
  // Draws the content over the balloon; the default draws nothing.
  virtual void PaintContent(QPainter& g, const QRegion& areas);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool autoHideHeld_ = false;
};
