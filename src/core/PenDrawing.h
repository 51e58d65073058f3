#pragma once
// Drawing with the program's square pens. A pen of width w and height h covers the w x h block
// of pixels right of and below each point it passes through, so a 1 x 1 line from (0, 0) to
// (4, 0) sets exactly the pixels 0 .. 4 of row 0, both end points included, and a thicker pen
// grows the line only to the right and downward. Antialiasing plays no part: every pixel is
// either covered or not, and each covered pixel is painted once, so translucent colours do not
// darken where the pen's blocks overlap.
//
// Coordinates are those of the painter (its translation and clip apply). A pen whose width or
// height is below 1 draws nothing. Any thread, with a painter of that thread.
#include <QColor>
#include <QPainter>

#include <cstdint>

namespace PenDrawing {

struct Pen {
  QColor color = Qt::black;
  int64_t width = 1;
  int64_t height = 1;
};

// A straight line between two points, both included; between them the pen follows the pixels
// nearest to the exact line (Bresenham). A slanted line costs time in proportion to its length.
void DrawLine(QPainter& g, int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Pen& pen);

// The outline of the w x h rectangle at (x, y), drawn inside it: the pen's width makes the left
// and right sides, its height the top and bottom. A pen as large as the rectangle fills it; a
// rectangle below 1 x 1 draws nothing.
void DrawRect(QPainter& g, int64_t x, int64_t y, int64_t w, int64_t h, const Pen& pen);

// Every pixel of the w x h rectangle at (x, y); nothing below 1 x 1.
void FillRect(QPainter& g, int64_t x, int64_t y, int64_t w, int64_t h, const QColor& color);

// The w x h rectangle at (x, y) with rounded corners, each corner a quarter of an ellipse
// arcWidth wide and arcHeight high (diameters, cut to the rectangle's size; below 1 gives a
// square corner). The outline is drawn inside the shape, the pen's width along the sides and its
// height along the top and bottom; nothing below 1 x 1.
void DrawRoundRect(QPainter& g, int64_t x, int64_t y, int64_t w, int64_t h, int64_t arcWidth, int64_t arcHeight,
                   const Pen& pen);
void FillRoundRect(QPainter& g, int64_t x, int64_t y, int64_t w, int64_t h, int64_t arcWidth, int64_t arcHeight,
                   const QColor& color);

}  // namespace PenDrawing
