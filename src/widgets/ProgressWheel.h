#pragma once
// An indeterminate spinner: twelve spokes, one bright, turning while the wheel is visible.
// Main thread only.
#include <QWidget>

class QTimer;

class ProgressWheel : public QWidget {
 public:
  explicit ProgressWheel(QWidget* parent = nullptr);

  // The bright spoke, 0-11; advances every 80 ms while visible.
  int Step() const { return step_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer* timer_;  // child of the wheel
  int step_ = 0;
};
