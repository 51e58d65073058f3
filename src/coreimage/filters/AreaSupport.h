#pragma once
// Helpers that the area and warp filters share: an extent grown by a margin, and luma.
//
// Pure functions: safe on any thread.
#include "coreimage/Image.h"

namespace fx::area {

// extent grown by dx on the left and right and by dy below and above; an infinite one stays so.
inline QRectF Grown(const QRectF& extent, double dx, double dy) {
  return extent.adjusted(-dx, -dy, dx, dy) & InfiniteExtent();
}

// Luma of linear premultiplied colour (Rec. 709 weights).
inline float Luma(const Pixel& p) { return 0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b; }

}  // namespace fx::area
