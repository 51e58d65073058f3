#pragma once
// What the file operations need of a folder viewer: its window, and whether it is closed.
// The viewer framework's viewers implement it; they are shared model objects, their windows
// belong to Qt. Main thread.
class QWidget;

class ViewerWindowIF {
 public:
  virtual ~ViewerWindowIF() = default;

  // The viewer's folder browser window; null when it has none.
  virtual QWidget* ViewerWindow() = 0;
  // True when the viewer has no window or its window has been closed (a closed window is
  // hidden, or gone).
  virtual bool IsClosed();
};
