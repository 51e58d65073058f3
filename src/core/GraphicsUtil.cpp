/*
 * Fits one line of text into a width by measuring it, then draws it. LayoutStringLine does the
 * work through a Measurer alone, so it needs no painter; the DrawStringLine overloads hand it one,
 * and draw only when the result says so. To shorten, it estimates the left part from the average
 * character width, corrects that by measuring, then grows or trims the right part to fill what
 * remains.
 */
#include "core/GraphicsUtil.h"

#include "core/Graphics.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <cmath>
#include <vector>

namespace GraphicsUtil {
namespace {

const QString kEllipsis = QStringLiteral("...");

// Start offsets of the grapheme clusters of text, plus its length at the end.
std::vector<qsizetype> ClusterBounds(const QString& text) {
  // Entries i and i + 1 enclose cluster i, so there is one entry more than there are clusters;
  // empty text gives just {0}.
  std::vector<qsizetype> bounds{0};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  while (finder.toNextBoundary() > 0) bounds.push_back(finder.position());
  if (bounds.back() != text.size()) bounds.push_back(text.size());
  return bounds;
}

Measurer FontMeasurer(const QFont& font) {
  return [metrics = QFontMetricsF(font)](const QString& s) { return metrics.horizontalAdvance(s); };
}

}  // namespace

StringLine LayoutStringLine(const QString& text, int64_t x, int64_t width, int64_t alignment,
                            const Measurer& measure) {
  // The fraction is cut off, so a text 100.7 wide still counts as fitting a width of 100.
  const auto m = static_cast<int64_t>(measure(text));
  if (width >= m) {
    double left = static_cast<double>(x);
    if (alignment == 2) {
      left += static_cast<double>(width - m);
    } else if (alignment != 0) {
      left += static_cast<double>(width - m) * 0.5;
    }
    return {true, text, left};
  }

  const double e = measure(kEllipsis);
  const std::vector<qsizetype> bounds = ClusterBounds(text);
  const auto n = static_cast<int64_t>(bounds.size()) - 1;
  // Narrower than "..." there is no sensible shortening (and no characters means no average).
  if (n < 1 || m <= 0 || static_cast<double>(width) < e) return {};

  auto charAt = [&](int64_t i) { return text.mid(bounds[i], bounds[i + 1] - bounds[i]); };
  auto firstChars = [&](int64_t count) { return text.left(bounds[std::max<int64_t>(count, 0)]); };
  auto fromChar = [&](int64_t i) { return text.mid(bounds[std::min(i, n)]); };

  // How many average characters fit beside the dots: 20 characters of 10 each, dots of 15 and a
  // width of 100 give k = 85 / 10 = 8, of which 4 go left.
  const auto k = static_cast<int64_t>((static_cast<double>(width) - e) / (static_cast<double>(m) / n));
  const auto leftCount = static_cast<int64_t>(static_cast<double>(k) * 0.5);
  double leftWidth = measure(firstChars(leftCount));
  // Index of the last character kept on the left; -1 when there is none.
  int64_t j = static_cast<int64_t>(std::floor(static_cast<double>(k) * 0.5)) - 1;

  const double half = static_cast<double>(width) * 0.5;
  // The estimate stands if it ends within one ellipsis width of the middle; otherwise characters
  // are added or dropped one at a time.
  if (std::abs(half - leftWidth) > e) {
    if (half > leftWidth + e) {
      while (half > leftWidth + e && j + 1 < n) {
        ++j;
        leftWidth += measure(charAt(j));
      }
    } else {
      while (leftWidth > half && j >= 0) {
        leftWidth -= measure(charAt(j));
        --j;
      }
    }
  }
  const QString leftPart = firstChars(j + 1);
  double w = leftWidth + e;

  // The right part starts with as many characters as the left. In the example i = 16 and w = 40 +
  // 15 + 40 = 95; adding character 15 makes 105, so it is taken back.
  int64_t i = n - j - 1;
  w += measure(fromChar(i));
  if (static_cast<double>(width) > w) {
    bool added = false;
    while (static_cast<double>(width) > w && i >= 1) {
      --i;
      w += measure(charAt(i));
      added = true;
    }
    if (added) {  // the last character added is one too many
      w -= measure(charAt(i));
      ++i;
    }
  } else {
    while (w > static_cast<double>(width) && i < n) {
      w -= measure(charAt(i));
      ++i;
    }
  }
  const QString rightPart = n - i < 1 ? QString() : fromChar(i);
  // Half of the unused width goes before the text: 95 used out of 100 starts it 2.5 after x.
  return {true, leftPart + kEllipsis + rightPart, static_cast<double>(x) + (static_cast<double>(width) - w) * 0.5};
}

void DrawStringLine(QPainter& g, const QString& text, int64_t x, int64_t y, int64_t width, int64_t alignment,
                    const Measurer& measure) {
  const StringLine line = LayoutStringLine(text, x, width, alignment, measure);
  if (line.draw) g.drawText(QPointF(line.x, static_cast<double>(y)), line.text);
}

void DrawStringLine(QPainter& g, const QString& text, int64_t x, int64_t y, int64_t width, int64_t alignment) {
  DrawStringLine(g, text, x, y, width, alignment, FontMeasurer(g.font()));
}

void DrawStringLine(Graphics& g, const QString& text, int64_t x, int64_t y, int64_t width, int64_t alignment) {
  // Measured in the painter's font because Graphics::DrawString draws in that font.
  const StringLine line = LayoutStringLine(text, x, width, alignment, FontMeasurer(g.Painter().font()));
  if (line.draw) g.DrawString(line.text, line.x, static_cast<double>(y));
}

void SetShadow(Graphics& g, float dx, float dy, float blur) { g.SetShadow(dx, dy, blur); }

void DisableShadow(Graphics& g) { g.SetShadow(0, 0, 0); }

}  // namespace GraphicsUtil
