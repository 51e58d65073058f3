/*
 * Paints one transition frame per ExecuteFilter call. The time goes in first, then the centre, and
 * only then is the output image taken, clipped to the device, rendered to pixels and painted. The
 * two modes differ only in which context renders, and both end in Draw.
 */
#include "coreimage/RbCITransitionApplier.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/Graphics.h"

#include <QPainter>

#include <cmath>

namespace RbCoreImage {

RbCITransitionApplier::RbCITransitionApplier(const QImage& source, const QImage& target,
                                             std::shared_ptr<RbCITransition> transition, bool direct)
    : _Filter(std::move(transition)), IsDirect(direct) {
  // Tests the member because the parameter has already been moved from and is empty.
  if (!_Filter) throw NilObjectException();
  _Filter->SetInputPicture(source);
  _Filter->SetInputTargetPicture(target);
  if (!IsDirect) ctx = std::make_unique<fx::Context>();
}

void RbCITransitionApplier::ExecuteFilter(Graphics* graphics, double t) {
  try {
    if (!_Filter) throw NilObjectException();
    _Filter->inputTime(t);
    if (!graphics) return;
    // Before the frame is taken, so that this very frame is centred.
    SetCenter(*graphics);
    const fx::Image image = _Filter->GetOutputCIImage();
    if (image.IsNull()) throw NilObjectException();
    if (IsDirect)
      ExecuteFilterDirect(*graphics, image);
    else
      ExecuteFilterWithCGImage(*graphics, image);
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("RbCoreImage.RbCITransitionApplier.ExecuteFilter"), Exceptions::Message(e));
  } catch (...) {
    ErrMng::LogError(QStringLiteral("RbCoreImage.RbCITransitionApplier.ExecuteFilter"),
                     ErrMng::ExceptionText(std::current_exception()));
  }
}

void RbCITransitionApplier::SetCenter(const Graphics& graphics) {
  // A cross-cast: it succeeds only when the concrete transition also derives from
  // TransitionCenter, which RbCITransition itself does not.
  auto* centred = dynamic_cast<TransitionCenter*>(_Filter.get());
  if (!centred) return;
  try {
    centred->inputCenter(float(graphics.Width() * 0.5), float(graphics.Height() * 0.5));
  } catch (...) {
    // An uncentred effect is still a frame.
  }
}

void RbCITransitionApplier::ExecuteFilterDirect(Graphics& graphics, const fx::Image& image) {
  if (&graphics != RbGraphics || !RbGraphicsCtx) {
    // Dropping the old context frees its caches.
    RbGraphicsCtx = std::make_unique<fx::Context>();
    // Set after the new context exists, so if making it throws, the old context and its graphics
    // stay paired.
    RbGraphics = &graphics;
  }
  Draw(*RbGraphicsCtx, graphics, image);
}

void RbCITransitionApplier::ExecuteFilterWithCGImage(Graphics& graphics, const fx::Image& image) {
  // ctx is set here, since the constructor makes it whenever IsDirect is false and IsDirect does
  // not change afterwards.
  Draw(*ctx, graphics, image);
}

void RbCITransitionApplier::Draw(const fx::Context& context, Graphics& graphics, const fx::Image& image) {
  const int height = graphics.Height();
  // Only what lands on the device: an effect without bounds (a pixellated frame) included.
  const QRectF part = image.extent() & QRectF(0, 0, graphics.Width(), height);
  if (part.isEmpty()) return;
  const QImage pixels = context.Render(image, part);
  if (pixels.isNull()) return;
  const QRect onGrid = fx::PixelRect(part);
  QPainter& painter = graphics.Painter();
  // The painter belongs to the graphics, so the hints and mode set below must not outlast this
  // call.
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Image y counts up from the lower edge, while drawImage wants the top edge counted downwards:
  // with height 600, a part at y 100 that is 200 high is drawn at 600 - 100 - 200 = 300.
  painter.drawImage(QPoint(onGrid.x(), height - onGrid.y() - onGrid.height()), pixels);
  painter.restore();
}

}  // namespace RbCoreImage
