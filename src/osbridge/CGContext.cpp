/*
 * Forwards graphics-state, transform, shadow and image calls to the painter of one borrowed
 * Graphics, so their effects outlast the context. The DrawImage overload without a rectangle works
 * out a fitted, centred one and hands it to the other overload, which does the drawing.
 */
#include "osbridge/CGContext.h"

#include "core/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace OSLib {
namespace {

// The target's size in its drawing units; an image with a pixel ratio has a fractional one.
QSizeF TargetSize(Graphics& graphics) {
  QPaintDevice* device = graphics.Painter().device();
  // The device type makes the cast valid; with another device or none, the Graphics' own size
  // serves.
  if (device && device->devType() == QInternal::Image)
    return static_cast<QImage*>(device)->deviceIndependentSize();
  return QSizeF(graphics.Width(), graphics.Height());
}

}  // namespace

CGContext::CGContext(Graphics* graphics) : graphics_(graphics) {
  if (!graphics_) throw NilObjectException(QStringLiteral("CGContext needs a Graphics"));
}

void CGContext::SaveGState() { graphics_->Painter().save(); }

void CGContext::RestoreGState() { graphics_->Painter().restore(); }

void CGContext::TranslateCTM(float tx, float ty) { graphics_->Painter().translate(double{tx}, double{ty}); }

// QPainter::rotate takes degrees: pi/2 becomes 90.
void CGContext::RotateCTM(double angle) { graphics_->Painter().rotate(angle * 180.0 / std::numbers::pi); }

void CGContext::ConcatCTM(const CGAffineTransform& transform) {
  graphics_->Painter().setTransform(transform, true);
}

void CGContext::SetShadow(const CGSize& offset, float blur) {
  graphics_->SetShadow(static_cast<float>(offset.width()), static_cast<float>(offset.height()), blur);
}

void CGContext::DrawImage(const CGImageRef& image, const CGRect& rect) {
  QPainter& painter = graphics_->Painter();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (image.IsNil()) throw NilObjectException(QStringLiteral("CGContext.DrawImage: nil image"));
  const QImage& pixels = image.GetPointer();
  // The source rectangle counts the image's raw pixels, so its pixel ratio plays no part.
  graphics_->DrawPicture(pixels, rect, QRectF(0, 0, pixels.width(), pixels.height()));
}

void CGContext::DrawImage(const CGImageRef& image) {
  if (image.IsNil()) {
    DrawImage(image, CGRect());  // switches off, then reports the nil image
    return;
  }
  const double iw = static_cast<double>(image.GetWidth());
  const double ih = static_cast<double>(image.GetHeight());
  const QSizeF target = TargetSize(*graphics_);
  // A fractional edge is dropped before fitting: 100.5 units count as 100.
  const double gw = std::trunc(target.width());
  const double gh = std::trunc(target.height());
  // The 1.0 prevents enlarging. A 400x100 image in a 200x200 target gets min(1, 0.5, 2) = 0.5, is
  // drawn 200x50 and lands at x 0, y 75.
  const double scale = std::min({1.0, gw / iw, gh / ih});
  const double x = std::trunc((gw - scale * iw) * 0.5);
  const double y = std::trunc((gh - scale * ih) * 0.5);
  DrawImage(image, GetCGRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(scale * iw),
                             static_cast<float>(scale * ih)));
}

}  // namespace OSLib
