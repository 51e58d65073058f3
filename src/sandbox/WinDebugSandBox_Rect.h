#pragma once
// A developer window for checking rectangle subtraction by eye: r1 (outlined blue) minus r2
// (outlined green) is cut into the pieces Coordinates::sRectSub gives, each filled and outlined
// on the canvas. Either rectangle is dragged with the mouse (a press inside r2 takes r2, else a
// press inside r1 takes r1, both with their right and bottom edges); four sliders set their
// widths and heights. Rectangles have no bounds: one dragged off the canvas keeps its
// coordinates and is drawn cut at the canvas edge. Keeps nothing after it closes.
//
// Main thread only.
#include "core/Coordinates.h"
#include "sandbox/SandboxWindow.h"

class QPainter;
class SandboxCanvas;

class WinDebugSandBox_Rect : public SandboxWindow {
  Q_OBJECT
 public:
  WinDebugSandBox_Rect();

  static WinDebugSandBox_Rect* Instance() { return SandboxInstance<WinDebugSandBox_Rect>(); }

  enum class DragTarget { None, R1, R2 };

  Coordinates::sRect r1;
  Coordinates::sRect r2;
  Coordinates::sPoint LastP;
  DragTarget DragTargetRect = DragTarget::None;

  // Repaints the canvas; every change of r1 or r2 ends here.
  void UpdateRect();
  // The canvas's mouse, in canvas pixels: the press answers whether a rectangle was hit (only
  // then do drags follow); a drag moves the rectangle hit by LastP's distance.
  bool Canvas1_MouseDown(int64_t x, int64_t y);
  void Canvas1_MouseDrag(int64_t x, int64_t y);
  // The pieces, then r1's and r2's outlines, on a white picture of the canvas's size.
  void Canvas1_Paint(QPainter& g);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SandboxCanvas* canvas_ = nullptr;  // a control of the window
  // A press hit a rectangle and the button is still down.
  bool dragging_ = false;
};
