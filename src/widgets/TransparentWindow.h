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

  // Sets the mask from the alpha of what the window (and its children) paint now.
  void UpdateShapeMask();

 protected:
  // Runs once, after the window was first shown.
  virtual void OnOpen() {}

  void showEvent(QShowEvent* event) override;

 private:
  bool opened_ = false;
};
