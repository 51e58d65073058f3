#pragma once
// A top-level window that floats above ordinary windows and is shown without being activated:
// the window that had the keyboard focus keeps it (a search field's result list).
//
// Main thread only.
#include <QWidget>

class BorderlessFloatWindow : public QWidget {
 public:
  explicit BorderlessFloatWindow(QWidget* parent = nullptr);

  // Brings the window to the front without activating it or taking the focus.
  virtual void Show();
};
