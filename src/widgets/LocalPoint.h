#pragma once
// A mouse event's position as the whole pixel under the pointer, in the receiving widget's
// coordinates. Positions are fractional on scaled displays; a control's tests take the pixel
// that holds the point, so -0.5 is -1 and not 0.
#include "core/Coordinates.h"

#include <QPointF>

#include <cmath>

namespace LocalPoint {

inline Coordinates::sPoint Of(const QPointF& position) {
  return {static_cast<int64_t>(std::floor(position.x())), static_cast<int64_t>(std::floor(position.y()))};
}

// Both edges included: a release exactly on the right or bottom edge still counts as inside.
inline bool IsInSize(const Coordinates::sPoint& p, int64_t width, int64_t height) {
  return p.x >= 0 && p.x <= width && p.y >= 0 && p.y <= height;
}

}  // namespace LocalPoint
