#pragma once
// A top-level window with a clear background that floats above ordinary windows and is shown
// without being activated: whatever a subclass paints is all that shows. A plain box (balloon,
// drag windows) also has no frame, is placed exactly, bypassing the window manager, and never
// takes the focus.
//
// Without a compositor a translucent background shows black, so after a repaint that changes
// its shape a subclass calls UpdateShapeMask: the window's mask becomes its painted alpha.
// With a compositor the mask changes nothing visible.
//
// Main thread only.
#include <QWidget>

class TransparentWindow : public QWidget {
 public:
  explicit TransparentWindow(QWidget* parent = nullptr, bool plainBox = true);

  // Asks for the mask to follow the alpha of what the window (and its children) paint. The
  // mask is taken once control returns to the event loop, so it may be asked for from resize
  // or paint handlers, and several asks in a row cost one rendering.
  void UpdateShapeMask();

 protected:
  // Runs once, after the window was first shown.
  virtual void OnOpen() {}
  // What the mask becomes: the pixels the window and its children paint at least half opaque,
  // found by rendering them into a picture of the window's size. A subclass that knows its
  // outline gives the same region here without that rendering.
  virtual QRegion PaintedShape();

  void showEvent(QShowEvent* event) override;

 private:
  void ApplyShapeMask();

  bool opened_ = false;
  bool maskPending_ = false;
};
