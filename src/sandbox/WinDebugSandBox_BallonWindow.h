#pragma once
// A developer window for the balloon preview: "ShowBallon" asks for a folder and shows its
// preview in a balloon pointing at the button (it prefers the right-hand side, and keeps the
// side it last chose); the next press closes the balloon. While a balloon is held, moving or
// resizing the window places it again beside the button, which also restarts its 5 s auto-hide.
// A cancelled dialog still keeps the unshown balloon, so the next press only closes it.
// The balloon is a window of its own: closing this window leaves it, to hide itself.
//
// Main thread only.
#include "core/Coordinates.h"
#include "sandbox/SandboxWindow.h"

#include <QPointer>

class BallonViewer;
class QPushButton;

class WinDebugSandBox_BallonWindow : public SandboxWindow {
  Q_OBJECT
 public:
  WinDebugSandBox_BallonWindow();

  static WinDebugSandBox_BallonWindow* Instance() { return SandboxInstance<WinDebugSandBox_BallonWindow>(); }

  // The balloon of the last press that made one, until a press closes it.
  QPointer<BallonViewer> Viewer;

  void PBSel_Action();  // "ShowBallon"
  // The button's rectangle on the screen.
  Coordinates::sRect AnchorRect() const;

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Places the held balloon beside the button again.
  void FollowButton();

  QPushButton* pbSel_ = nullptr;  // a control of the window
};
