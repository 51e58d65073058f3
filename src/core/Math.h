#pragma once
// 32-bit bounds and clamping used throughout the drawing and viewer code.
#include <cstdint>

namespace Math {

// The 32-bit limits, not the 64-bit ones.
inline constexpr int64_t INTMAX = 2147483647;
inline constexpr int64_t INTMIN = -2147483647 - 1;

// max(min(value, high), low): when low > high the result is low.
constexpr int64_t Between(int64_t value, int64_t low, int64_t high) {
  const int64_t upper = value < high ? value : high;
  return upper > low ? upper : low;
}
constexpr int64_t BetweenInt(int64_t value, int64_t low, int64_t high) { return Between(value, low, high); }
constexpr double BetweenDbl(double value, double low, double high) {
  const double upper = value < high ? value : high;
  return upper > low ? upper : low;
}

}  // namespace Math
