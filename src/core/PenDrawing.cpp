#include "core/PenDrawing.h"

#include <QPainterPath>
#include <QPolygon>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <cstdlib>

namespace PenDrawing {
namespace {

// Framework coordinates are 64-bit; the painter's are int. Far-off values are clamped so that
// arithmetic on them cannot overflow; such pixels lie outside every device anyway.
constexpr int64_t kLimit = int64_t{1} << 28;

int Clamp(int64_t v) { return static_cast<int>(std::clamp(v, -kLimit, kLimit)); }

// The pixels x .. x + w - 1, y .. y + h - 1, cut to the clamped range.
QRect Block(int64_t x, int64_t y, int64_t w, int64_t h) {
  const auto end = [](int64_t from, int64_t extent) {  // from + extent without overflow
    constexpr int64_t kHuge = int64_t{1} << 61;
    return Clamp(std::clamp(from, -kHuge, kHuge) + std::clamp(extent, int64_t{0}, 2 * kHuge));
  };
  const int left = Clamp(x), top = Clamp(y);
  return QRect(left, top, end(x, w) - left, end(y, h) - top);
}

// The pixels whose centres lie inside the rounded rectangle. Sizes are clamped like Block's.
QRegion RoundRegion(int64_t x, int64_t y, int64_t w, int64_t h, int64_t arcWidth, int64_t arcHeight) {
  const QRect bounds = Block(x, y, w, h);
  if (bounds.isEmpty()) return {};
  const double rx = static_cast<double>(std::clamp<int64_t>(arcWidth, 0, bounds.width())) / 2;
  const double ry = static_cast<double>(std::clamp<int64_t>(arcHeight, 0, bounds.height())) / 2;
  if (rx <= 0 || ry <= 0) return QRegion(bounds);
  QPainterPath path;
  path.addRoundedRect(QRectF(bounds), rx, ry);
  return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

// Painting a region's disjoint rectangles paints every pixel once.
void FillRegion(QPainter& g, const QRegion& region, const QColor& color) {
  for (const QRect& r : region) g.fillRect(r, color);
}

}  // namespace

void DrawLine(QPainter& g, int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Pen& pen) {
  if (pen.width < 1 || pen.height < 1) return;
  x1 = Clamp(x1), y1 = Clamp(y1), x2 = Clamp(x2), y2 = Clamp(y2);
  const int64_t pw = Clamp(pen.width), ph = Clamp(pen.height);
  if (x1 == x2 || y1 == y2) {  // the common case, one block whatever its length
    g.fillRect(Block(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + pw, std::abs(y2 - y1) + ph),
               pen.color);
    return;
  }
  const int64_t dx = std::abs(x2 - x1);
  const int64_t dy = -std::abs(y2 - y1);
  const int64_t sx = x1 < x2 ? 1 : -1;
  const int64_t sy = y1 < y2 ? 1 : -1;

  // Consecutive points that share a row (or a column) become one block, so that horizontal
  // and vertical lines are a single rectangle.
  QRegion covered;
  int64_t runX = x1, runY = y1;  // first point of the current run
  int64_t x = x1, y = y1;
  int64_t err = dx + dy;
  auto closeRun = [&](int64_t endX, int64_t endY) {
    const int64_t left = std::min(runX, endX), top = std::min(runY, endY);
    const int64_t w = std::abs(endX - runX) + pw, h = std::abs(endY - runY) + ph;
    covered += Block(left, top, w, h);
  };
  while (x != x2 || y != y2) {
    const int64_t e2 = 2 * err;
    int64_t nx = x, ny = y;
    if (e2 >= dy) err += dy, nx += sx;
    if (e2 <= dx) err += dx, ny += sy;
    // A run goes along one axis; a diagonal step or a turn to the other axis ends it.
    const bool straight = (ny == y && runY == y) || (nx == x && runX == x);
    if (!straight) {
      closeRun(x, y);
      runX = nx, runY = ny;
    }
    x = nx, y = ny;
  }
  closeRun(x, y);
  FillRegion(g, covered, pen.color);
}

void DrawRect(QPainter& g, int64_t x, int64_t y, int64_t w, int64_t h, const Pen& pen) {
  if (pen.width < 1 || pen.height < 1 || w < 1 || h < 1) return;
  constexpr int64_t kHuge = int64_t{1} << 61;  // x + w stays within 64 bits
  x = std::clamp(x, -kHuge, kHuge), y = std::clamp(y, -kHuge, kHuge);
  w = std::min(w, 2 * kHuge), h = std::min(h, 2 * kHuge);
  const int64_t side = std::min(pen.width, w);
  const int64_t band = std::min(pen.height, h);
  QRegion covered;
  covered += Block(x, y, w, band);
  covered += Block(x, y + h - band, w, band);
  covered += Block(x, y, side, h);
  covered += Block(x + w - side, y, side, h);
  FillRegion(g, covered, pen.color);
}

void FillRect(QPainter& g, int64_t x, int64_t y, int64_t w, int64_t h, const QColor& color) {
  if (w < 1 || h < 1) return;
  g.fillRect(Block(x, y, w, h), color);
}

void DrawRoundRect(QPainter& g, int64_t x, int64_t y, int64_t w, int64_t h, int64_t arcWidth, int64_t arcHeight,
                   const Pen& pen) {
  if (pen.width < 1 || pen.height < 1 || w < 1 || h < 1) return;
  const QRegion outer = RoundRegion(x, y, w, h, arcWidth, arcHeight);
  // The inner edge follows the outer one, moved in by the pen on every side.
  const int64_t pw = std::min(pen.width, w), ph = std::min(pen.height, h);
  const QRegion inner = RoundRegion(x + pw, y + ph, w - 2 * pw, h - 2 * ph, arcWidth - 2 * pw, arcHeight - 2 * ph);
  FillRegion(g, outer.subtracted(inner), pen.color);
}

void FillRoundRect(QPainter& g, int64_t x, int64_t y, int64_t w, int64_t h, int64_t arcWidth, int64_t arcHeight,
                   const QColor& color) {
  if (w < 1 || h < 1) return;
  FillRegion(g, RoundRegion(x, y, w, h, arcWidth, arcHeight), color);
}

}  // namespace PenDrawing
