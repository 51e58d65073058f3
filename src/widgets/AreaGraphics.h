#pragma once
// A painter prepared for one drawing area, with the area's size: the painter's origin is the
// area's top-left corner and its clip keeps drawing inside the area. Drawing steps receive
// this instead of a bare painter so that they know how much room they have. A null painter
// means there is nothing to draw on.
#include <cstdint>

class QPainter;

struct AreaGraphics {
  QPainter* Painter = nullptr;
  int64_t Width = 0;
  int64_t Height = 0;
};
