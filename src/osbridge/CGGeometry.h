#pragma once
// Geometry of the drawing layer. Rectangles, points, sizes and transforms are Qt's own types;
// the makers take single-precision arguments, so their precision is that of a float.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace OSLib {

using CGRect = QRectF;
using CGPoint = QPointF;
using CGSize = QSizeF;
// A point (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty).
using CGAffineTransform = QTransform;

inline CGRect GetCGRect(float x, float y, float width, float height) {
  return CGRect(double{x}, double{y}, double{width}, double{height});
}

inline CGPoint GetCGPoint(float x, float y) { return CGPoint(double{x}, double{y}); }

inline CGAffineTransform GetCGAffinTransform(float a, float b, float c, float d, float tx, float ty) {
  return CGAffineTransform(double{a}, double{b}, double{c}, double{d}, double{tx}, double{ty});
}

}  // namespace OSLib
