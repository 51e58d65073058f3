#pragma once
// A slider that reports once more, with ValueChangeFixed, when the user lets go of it: each
// press starts a mouse watcher that waits for the button's release (polling the pointer every
// 50 ms) and cancels the watcher of an earlier press, so only the release that ends the last
// press is reported. The watcher holds the slider weakly: a slider gone by then is not called.
//
// MouseDown lets the owner take a press first; answering true starts no watcher and keeps the
// press from the slider. Main thread only.
#include <QSlider>

#include <cstdint>
#include <functional>
#include <memory>

class MouseWatcher;

class SmoothSlider : public QSlider {
  Q_OBJECT

 public:
  explicit SmoothSlider(QWidget* parent = nullptr);
  explicit SmoothSlider(Qt::Orientation orientation, QWidget* parent = nullptr);
  ~SmoothSlider() override;

  // Raises ValueChangeFixed; the watcher of the last press calls it.
  void OnUp();

  // The watcher of the last press; it stays here after firing, until the next press.
  std::shared_ptr<MouseWatcher> MUpWat;

  std::function<void()> ValueChangeFixed;
  std::function<bool(int64_t x, int64_t y)> MouseDown;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};
