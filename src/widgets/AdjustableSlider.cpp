/*
 * Converts between the slider's integer position and the owner's real value through two optional
 * handlers.
 */
#include "widgets/AdjustableSlider.h"

#include "core/Math.h"

AdjustableSlider::AdjustableSlider(QWidget* parent) : QSlider(parent) {}

AdjustableSlider::AdjustableSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {}

double AdjustableSlider::AdjustedValue() const {
  return ValueToAdjustedValue ? ValueToAdjustedValue(value()) : 0.0;
}

void AdjustableSlider::SetAdjustedValue(double adjusted) {
  const int64_t position = AdjustedValueToValue ? AdjustedValueToValue(adjusted) : 0;
  // Limiting comes before the cast, so a position of 3000000000 does not wrap to a negative int.
  setValue(static_cast<int>(Math::Between(position, Math::INTMIN, Math::INTMAX)));
}
