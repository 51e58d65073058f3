#pragma once
// A drawing context: a QPainter on a picture or a widget, a fore colour used by every drawing
// call, and a drop shadow. While a shadow is set, each shape, picture and text call first casts
// the shadow of what it draws (its coverage blurred and tinted black at one-third opacity, at
// the offset), then draws. Main thread for widgets; any thread for a QImage of its own.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class Graphics {
 public:
  // Paints on device (a QImage, or a widget inside its paintEvent) until destroyed.
  explicit Graphics(QPaintDevice* device);
  // Draws through a painter that the caller owns and keeps active.
  explicit Graphics(QPainter& painter);
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  QPainter& Painter() { return *painter_; }
  // The size of the device in its own (logical) units.
  int Width() const;
  int Height() const;

  QColor ForeColor() const { return foreColor_; }
  void SetForeColor(const QColor& color) { foreColor_ = color; }

  // Offsets in pixels, the vertical one upwards: a negative dy casts the shadow down the screen.
  // blur is the radius of the softening; 0 gives a sharp shadow. (0, 0, 0) turns it off.
  void SetShadow(float dx, float dy, float blur);
  bool HasShadow() const { return shadow_.has_value(); }

  void FillRect(const QRectF& r);
  void DrawRect(const QRectF& r);  // a 1-pixel outline inside r
  void FillOval(const QRectF& r);
  void DrawLine(const QPointF& from, const QPointF& to);
  void FillPath(const QPainterPath& path);
  void DrawPicture(const QImage& picture, const QPointF& at);
  void DrawPicture(const QImage& picture, const QRectF& target, const QRectF& source);
  // One line of text with its baseline at y, in the painter's font.
  void DrawString(const QString& text, double x, double y);

 private:
  struct Shadow {
    float dx;
    float dy;
    float blur;
  };

  // Runs draw, after casting the shadow of what it paints inside bounds (user coordinates).
  void Draw(const QRectF& bounds, const std::function<void(QPainter&)>& draw);
  void CastShadow(const QRectF& bounds, const std::function<void(QPainter&)>& draw);

  std::optional<QPainter> own_;
  QPainter* painter_;
  QColor foreColor_ = Qt::black;
  std::optional<Shadow> shadow_;
};
