#pragma once
// A slider whose integer position stands for a real value that the owner maps both ways
// (a zoom factor, say). Without handlers every real value is 0 and every position 0.
// Main thread only.
#include <QSlider>

#include <cstdint>
#include <functional>

class AdjustableSlider : public QSlider {
  Q_OBJECT

 public:
  explicit AdjustableSlider(QWidget* parent = nullptr);
  explicit AdjustableSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

  // ValueToAdjustedValue of the current position.
  double AdjustedValue() const;
  // Moves to AdjustedValueToValue(adjusted); QSlider keeps the position within its range.
  void SetAdjustedValue(double adjusted);

  std::function<double(int64_t value)> ValueToAdjustedValue;
  std::function<int64_t(double adjusted)> AdjustedValueToValue;
};
