#pragma once
// The geometry of a speech balloon, as pure functions: where it goes beside a target on the
// screen, which side carries its pointer, its body and its pointer triangle. Any thread.
//
// Directions: 0 pointer on the top edge (balloon below the target), 1 on the right edge
// (balloon left of it), 2 on the bottom edge (above it), 3 on the left edge (right of it).
// Other values are measured and drawn as 3, and placement leaves them alone.
#include "core/Coordinates.h"

#include <QRectF>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace BallonGeometry {

inline constexpr int64_t kPointerDepth = 12;
inline constexpr int64_t kPointerHalfBase = 8;

// Where the balloon goes and what its pointer aims at.
struct Placement {
  int64_t Direction = 3;
  Coordinates::sPoint PDirection;
  int64_t Left = 0;
  int64_t Top = 0;
  bool operator==(const Placement&) const = default;
};

// The body: the window less the pointer's strip.
Coordinates::sRect ContentRect(int64_t direction, int64_t width, int64_t height);

// The point of the target (screen coordinates) the pointer of that direction aims at: the
// middle of the target edge that faces the balloon.
Coordinates::sPoint Anchor(Coordinates::sRect target, int64_t direction);

// The window's top-left corner for the direction, clamped into avail only along the pointer's
// edge (a window larger than the area goes to its left or top).
Coordinates::sPoint Position(int64_t direction, Coordinates::sPoint anchor, Coordinates::sSize window,
                             Coordinates::sRect avail);

// Placement beside target; with autoDirection the side that keeps the most of the window inside
// avail wins (on a tie the current side, then its opposite). Nothing for an unknown direction.
std::optional<Placement> Place(Coordinates::sRect target, int64_t direction, Coordinates::sSize window,
                               Coordinates::sRect avail, bool autoDirection);

// The available area of the screen whose geometry holds the point; the first screen's when none
// does. The lists run in parallel, primary screen first; empty lists give an empty area.
Coordinates::sRect AreaHolding(Coordinates::sPoint point, const std::vector<Coordinates::sRect>& screens,
                               const std::vector<Coordinates::sRect>& availableAreas);

// The centre of the pointer's base along an edge of length edge, for a tip at tip: 8 pixels
// clear of both ends where the edge allows it.
int64_t PointerCentre(int64_t tip, int64_t edge);

// The pointer's tip along its edge: the middle when no point was set (both coordinates below 1),
// else the point relative to the window's left (directions 0, 2) or top.
int64_t PointerTip(int64_t direction, Coordinates::sPoint pDirection, Coordinates::sPoint windowTopLeft,
                   int64_t width, int64_t height);

// The tip, then the two ends of the base, in window coordinates.
std::array<Coordinates::sPoint, 3> PointerTriangle(int64_t direction, int64_t tip, int64_t width, int64_t height);

// Where a picture of width x height goes in the body: made smaller to fit, never larger, and
// centred.
QRectF FitInBody(Coordinates::sRect body, int64_t width, int64_t height);

}  // namespace BallonGeometry
