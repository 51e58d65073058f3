#pragma once
// Drawing one line of text within a width, shortened in the middle with "..." when it does not
// fit, and drop shadows of a Graphics.
#include <QString>
#include <cstdint>
#include <functional>

class Graphics;
class QPainter;

namespace GraphicsUtil {

// The width of a piece of text in the current font.
using Measurer = std::function<double(const QString&)>;

// What DrawStringLine draws: the text (whole or shortened) and its left edge; nothing when
// draw is false (a span narrower than "...").
struct StringLine {
  bool draw = false;
  QString text;
  double x = 0;
};

// The layout of DrawStringLine. Alignment 0 is left, 2 right, anything else centred; a
// shortened text is always centred on its measured width. "Characters" are grapheme clusters,
// so a letter is never parted from its combining marks.
StringLine LayoutStringLine(const QString& text, int64_t x, int64_t width, int64_t alignment,
                            const Measurer& measure);

// Draws text with its baseline at y within x .. x + width, in the painter's font and pen.
void DrawStringLine(QPainter& g, const QString& text, int64_t x, int64_t y, int64_t width, int64_t alignment);
void DrawStringLine(QPainter& g, const QString& text, int64_t x, int64_t y, int64_t width, int64_t alignment,
                    const Measurer& measure);
// The same through a Graphics, so that its shadow and fore colour apply.
void DrawStringLine(Graphics& g, const QString& text, int64_t x, int64_t y, int64_t width, int64_t alignment);

// Everything drawn into g afterwards casts this shadow (see Graphics::SetShadow).
void SetShadow(Graphics& g, float dx, float dy, float blur);
void DisableShadow(Graphics& g);

}  // namespace GraphicsUtil
