#pragma once
// A sandbox window's canvas: paints its backdrop picture at the top left at point size (a
// backdrop of device pixel ratio 2 covers half its pixel size), then the window's paint callback.
// Transparent: whatever the window paints below shows where neither draws. Main thread only.
#include <QImage>
#include <QWidget>

#include <functional>

class SandboxCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit SandboxCanvas(QWidget* parent = nullptr);

  void SetBackdrop(const QImage& backdrop);
  const QImage& Backdrop() const { return backdrop_; }
  // Called at each paint after the backdrop, with a painter on the canvas; runs guarded.
  void SetPaint(std::function<void(QPainter&)> paint);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage backdrop_;
  std::function<void(QPainter&)> paint_;
};
