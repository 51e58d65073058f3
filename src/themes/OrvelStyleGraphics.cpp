/*
 * Draws shapes, text and pictures in the colours, widths, fonts and images that one package path's
 * style gives. Without a path there is no style, and shapes and text use the painter's own pen,
 * brush and font. Lines and borders go through Outline, text through SetTextStyle, and a patterned
 * FillRect through GetFillPattImg, which keeps the last rendered picture under a mutex. Styled
 * lines, colour fills and text leave their pen, brush or font set on the painter, so a caller that
 * needs the old state must save it.
 */
#include "themes/OrvelStyleGraphics.h"

#include "core/StringUtil.h"

#include "core/GraphicsUtil.h"
#include "core/PenDrawing.h"
#include "themes/ImagePatt.h"
#include "themes/OrvelStyle.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace {

// Painter coordinates are int; far-off values are pulled in (such pixels lie outside any device).
int Coord(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(int64_t{1} << 28), int64_t{1} << 28)); }

void SetForeColor(QPainter& g, const QColor& color) {
  QPen pen = g.pen();
  // The fore colour is what text and lines draw in: a painter left without a pen gets one.
  if (pen.style() == Qt::NoPen) pen.setStyle(Qt::SolidLine);
  pen.setColor(color);
  g.setPen(pen);
  // The brush takes the colour too, so a later fill without a style on the same painter picks it
  // up through PainterFill.
  g.setBrush(color);
}

// Sets the pen width to the style's line width; false when that is 0 or less.
bool SetLineWidth(QPainter& g, int64_t width) {
  // Zero must not reach the pen, because Qt draws a zero-width pen one pixel wide instead of not
  // at all.
  if (width <= 0) return false;
  QPen pen = g.pen();
  pen.setWidth(Coord(width));
  g.setPen(pen);
  return true;
}

// The painter's own pen (a cosmetic width 0 is one pixel); a zero-width pen for no pen at all.
PenDrawing::Pen PainterPen(const QPainter& g) {
  const QPen& pen = g.pen();
  const int64_t width = pen.style() == Qt::NoPen ? 0 : std::max(1, pen.width());
  return {pen.color(), width, width};
}

// The painter's fill colour: its brush's, or its pen's when it has no brush.
QColor PainterFill(const QPainter& g) {
  return g.brush().style() != Qt::NoBrush ? g.brush().color() : g.pen().color();
}

int AppFontPixelSize() {
  const QFont font = QGuiApplication::font();
  // Qt answers -1 here for a font set in points; 9.75 points then become 10 pixels.
  if (font.pixelSize() > 0) return font.pixelSize();
  return std::max(1, qRound(font.pointSizeF()));  // a point is a pixel here
}

}  // namespace

// An empty path leaves style_ null, the sign for using the painter's own settings.
OrvelStyleGraphics::OrvelStyleGraphics(const QString& package)
    : style_(package.isEmpty() ? nullptr : OrvelStyle::StyleForPackage(package)) {}

// Chooses the pen and hands it to draw, which adds only the shape. With a style, draw runs only
// for a positive lineWidth, but the painter's colours change either way.
void OrvelStyleGraphics::Outline(QPainter& g, const std::function<void(const PenDrawing::Pen&)>& draw) {
  if (!style_) return draw(PainterPen(g));
  const QColor color = style_->PropColor(QStringLiteral("lineColor"));
  SetForeColor(g, color);
  const int64_t w = style_->PropInteger(QStringLiteral("lineWidth"));
  if (SetLineWidth(g, w)) draw({color, w, w});
}

void OrvelStyleGraphics::DrawLine(QPainter& g, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  Outline(g, [&](const PenDrawing::Pen& pen) { PenDrawing::DrawLine(g, x1, y1, x2, y2, pen); });
}

void OrvelStyleGraphics::DrawRect(QPainter& g, int64_t x, int64_t y, int64_t width, int64_t height) {
  Outline(g, [&](const PenDrawing::Pen& pen) { PenDrawing::DrawRect(g, x, y, width, height, pen); });
}

void OrvelStyleGraphics::DrawRoundRect(QPainter& g, int64_t x, int64_t y, int64_t width, int64_t height,
                                       int64_t arcWidth, int64_t arcHeight) {
  Outline(g, [&](const PenDrawing::Pen& pen) {
    PenDrawing::DrawRoundRect(g, x, y, width, height, arcWidth, arcHeight, pen);
  });
}

void OrvelStyleGraphics::FillRect(QPainter& g, int64_t x, int64_t y, int64_t width, int64_t height) {
  if (!style_) return PenDrawing::FillRect(g, x, y, width, height, PainterFill(g));
  if (const auto pattern = style_->PropImgPatt(QStringLiteral("fillPatt"))) {
    const QImage picture = GetFillPattImg(*pattern, width, height);
    // CreateImg gives null for a side below 1; the call then goes on to the plain colour fill.
    if (!picture.isNull()) {
      g.drawImage(QPoint(Coord(x), Coord(y)), picture);
      return;
    }
  }
  const QColor color = style_->PropColor(QStringLiteral("fillColor"));
  SetForeColor(g, color);
  PenDrawing::FillRect(g, x, y, width, height, color);
}

void OrvelStyleGraphics::FillRoundRect(QPainter& g, int64_t x, int64_t y, int64_t width, int64_t height,
                                       int64_t arcWidth, int64_t arcHeight) {
  if (!style_) return PenDrawing::FillRoundRect(g, x, y, width, height, arcWidth, arcHeight, PainterFill(g));
  const QColor color = style_->PropColor(QStringLiteral("fillColor"));
  SetForeColor(g, color);
  // Unlike FillRect, this fill also depends on lineWidth: at 0 or less no shape is drawn, though
  // the colours are already set.
  if (SetLineWidth(g, style_->PropInteger(QStringLiteral("lineWidth"))))
    PenDrawing::FillRoundRect(g, x, y, width, height, arcWidth, arcHeight, color);
}

QImage OrvelStyleGraphics::GetFillPattImg(const ImagePatt& pattern, int64_t width, int64_t height) {
  // Called before mutex_ is taken, so the style's own lock and this one are never held together.
  // FillRect has already made sure that style_ is not null.
  const QString name = style_->GetStyleName();  // also brings the style's cache up to date
  {
    std::lock_guard lock(mutex_);
    // A picture of the same size from the former style would otherwise pass the size test below.
    if (!StringUtil::Equals(lastStyleName_, name)) {
      lastStyleName_ = name;
      pattImg_ = QImage();
    }
    // One picture is kept, matched by style name and exact size, so fills that alternate between
    // two sizes render each time. The pattern itself is not compared; FillRect always passes
    // "fillPatt".
    if (!pattImg_.isNull() && pattImg_.width() == width && pattImg_.height() == height) return pattImg_;
  }
  // Rendered without the lock; a fill racing on another thread may render the same picture.
  QImage picture = pattern.CreateImg(width, height);
  if (!picture.isNull()) {
    std::lock_guard lock(mutex_);
    // If another fill has noted a new style name meanwhile, the picture is still returned for this
    // draw but not kept.
    if (StringUtil::Equals(lastStyleName_, name)) pattImg_ = picture;
  }
  return picture;
}

// Null before the first patterned fill, and again after a style change until a new picture is
// kept.
QImage OrvelStyleGraphics::LastPattImg() const {
  std::lock_guard lock(mutex_);
  return pattImg_;
}

QFont OrvelStyleGraphics::TextFont(QFont base) const {
  if (!style_) return base;
  const QString family = style_->PropString(QStringLiteral("textFont"));
  const int64_t size = style_->PropInteger(QStringLiteral("textSize"));
  // Only family and size are replaced; weight, slant and the rest of the base font stay. A missing
  // family or a size of 0 or less falls back to the application's font, and the cap at 4096 comes
  // before the cast to int.
  base.setFamily(family.isEmpty() ? QGuiApplication::font().family() : family);
  base.setPixelSize(size > 0 ? static_cast<int>(std::min<int64_t>(size, 4096)) : AppFontPixelSize());
  return base;
}

void OrvelStyleGraphics::SetTextStyle(QPainter& g) {
  if (!style_) return;
  g.setFont(TextFont(g.font()));
  SetForeColor(g, style_->PropColor(QStringLiteral("textColor")));
}

void OrvelStyleGraphics::DrawString(QPainter& g, const QString& text, int64_t x, int64_t y, int64_t wrapWidth,
                                    bool condense) {
  SetTextStyle(g);
  // y is the baseline of the first line, not the top of the text.
  const QPointF baseline(Coord(x), Coord(y));
  if (condense) {
    // Condensed text stays on one line and ends in an ellipsis when wider than wrapWidth; a width
    // of 0 or less leaves it whole.
    const QString line =
        wrapWidth > 0 ? QFontMetrics(g.font()).elidedText(text, Qt::ElideRight, Coord(wrapWidth)) : text;
    g.drawText(baseline, line);
    return;
  }
  // Line ends of any platform break lines.
  QString laidOut = text;
  // The pair must go first; replaced one by one, its two characters would make an extra empty
  // line.
  laidOut.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  laidOut.replace(QLatin1Char('\r'), QChar::LineSeparator);
  laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(laidOut, g.font(), g.device());
  QTextOption option;
  option.setWrapMode(wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  layout.setTextOption(option);
  // Without wrapping, the huge width leaves the separators as the only line breaks.
  const double lineWidth = wrapWidth > 0 ? static_cast<double>(Coord(wrapWidth)) : std::numeric_limits<int>::max();
  double top = 0;
  double firstAscent = -1;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(lineWidth);
    line.setPosition(QPointF(0, top));
    // -1 means no line has been laid out yet, so only the first line sets the ascent.
    if (firstAscent < 0) firstAscent = line.ascent();
    top += line.height();
  }
  layout.endLayout();
  // The layout is drawn from its top edge, so it moves up by the first ascent: with y = 100 and an
  // ascent of 12 it starts at 88. The max turns the -1 of a layout without lines into 0.
  layout.draw(&g, QPointF(baseline.x(), baseline.y() - std::max(0.0, firstAscent)));
}

void OrvelStyleGraphics::DrawStringLine(QPainter& g, const QString& text, int64_t x, int64_t y, int64_t width,
                                        int64_t align) {
  SetTextStyle(g);
  GraphicsUtil::DrawStringLine(g, text, x, y, width, align);
}

bool OrvelStyleGraphics::DrawPicture(QPainter& g, const QString& name, int64_t destX, int64_t destY,
                                     int64_t destWidth, int64_t destHeight, int64_t sourceX, int64_t sourceY,
                                     int64_t sourceWidth, int64_t sourceHeight) {
  // No style and no such picture both give false, with nothing drawn and the painter untouched.
  const QImage picture = style_ ? style_->PropImg(name) : QImage();
  if (picture.isNull()) return false;
  const bool smooth = g.testRenderHint(QPainter::SmoothPixmapTransform);
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  g.drawImage(QRectF(Coord(destX), Coord(destY), Coord(destWidth), Coord(destHeight)), picture,
              QRectF(Coord(sourceX), Coord(sourceY), Coord(sourceWidth), Coord(sourceHeight)));
  // Puts the caller's hint back, so smoothing does not spread to later drawing.
  g.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  return true;
}
