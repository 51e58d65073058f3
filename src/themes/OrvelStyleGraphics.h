#pragma once
// Drawing with the style of one package path: each operation sets the painter's colour, pen and
// font from the package's style values and draws, so a theme change alters the look without a
// change to the painting code. Fills use the theme's nine-part pattern ("fillPatt") when it has
// one; the rendered pattern picture is kept for the next fill of the same size and theme.
//
// The painter's "fore colour" is its pen colour and its brush colour together; colours, pen
// widths and fonts that an operation sets stay set afterwards. Shapes follow PenDrawing: an
// outline lies inside its rectangle, antialiasing plays no part. Any thread, with a painter of
// that thread.
#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class ImagePatt;
class OrvelStyle;
namespace PenDrawing {
struct Pen;
}
class QPainter;

class OrvelStyleGraphics {
 public:
  // An empty package gives an object without a style: it draws with the painter's own settings.
  explicit OrvelStyleGraphics(const QString& package);

  // Null for an empty package.
  std::shared_ptr<OrvelStyle> Style() const { return style_; }

  // "lineColor" and "lineWidth"; a width of 0 or less draws nothing but still sets the colour.
  void DrawLine(QPainter& g, int64_t x1, int64_t y1, int64_t x2, int64_t y2);
  void DrawRect(QPainter& g, int64_t x, int64_t y, int64_t width, int64_t height);
  void DrawRoundRect(QPainter& g, int64_t x, int64_t y, int64_t width, int64_t height, int64_t arcWidth,
                     int64_t arcHeight);
  // "fillPatt" at the rectangle's size, else "fillColor".
  void FillRect(QPainter& g, int64_t x, int64_t y, int64_t width, int64_t height);
  // "fillColor"; like the outlines it paints nothing when "lineWidth" is 0 or less.
  void FillRoundRect(QPainter& g, int64_t x, int64_t y, int64_t width, int64_t height, int64_t arcWidth,
                     int64_t arcHeight);
  // "textFont", "textSize" (pixels) and "textColor"; no font name or size means the
  // application's. The first baseline lies at y. With condense one line, cut at the right with
  // "..." to wrapWidth; otherwise the text wraps at word boundaries within wrapWidth (0 or less:
  // no wrapping).
  void DrawString(QPainter& g, const QString& text, int64_t x, int64_t y, int64_t wrapWidth, bool condense);
  // Sets the painter's font and fore colour from "textFont", "textSize" and "textColor" as
  // DrawString does, for callers that measure text before drawing it; nothing without a style.
  void SetTextStyle(QPainter& g);
  // One line within x .. x + width: align 0 left, 2 right, else centred; a text too wide is
  // shortened in the middle.
  void DrawStringLine(QPainter& g, const QString& text, int64_t x, int64_t y, int64_t width, int64_t align);
  // base with "textFont" and "textSize" (the application's where unset); base itself without
  // a style. Its other traits (italic, weight) are kept.
  QFont TextFont(QFont base) const;
  // Draws the source rectangle of the picture property name into the destination rectangle,
  // scaled smoothly; false, drawing nothing, when the theme has no such picture.
  bool DrawPicture(QPainter& g, const QString& name, int64_t destX, int64_t destY, int64_t destWidth,
                   int64_t destHeight, int64_t sourceX, int64_t sourceY, int64_t sourceWidth, int64_t sourceHeight);

  // The pattern picture of the last patterned fill (null before one): the picture reused while
  // the size and the style name stay.
  QImage LastPattImg() const;

 private:
  // Sets the line colour and width and runs draw with that pen; with no style, draw gets the
  // painter's pen; with a line width of 0 or less it does not run.
  void Outline(QPainter& g, const std::function<void(const PenDrawing::Pen&)>& draw);
  QImage GetFillPattImg(const ImagePatt& pattern, int64_t width, int64_t height);

  std::shared_ptr<OrvelStyle> style_;
  mutable std::mutex mutex_;  // guards the two below
  QString lastStyleName_;
  QImage pattImg_;
};
