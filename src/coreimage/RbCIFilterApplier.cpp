/*
 * Links a list of filters behind one input image and draws the last output into a picture, over a
 * backdrop or onto a painter. Every rendering gets its image from ChainOutput, which links the
 * chain first when asked to, and then clips and places it by the extent from RenderedExtent. The
 * input and the links stay between calls, so update can be false while neither the filters nor
 * their parameters have changed.
 */
#include "coreimage/RbCIFilterApplier.h"

#include "core/Exceptions.h"
#include "core/MPicMng.h"
#include "coreimage/RbCIFilterClasses.h"

#include <QPainter>

namespace RbCoreImage {

RbCIFilterApplier::RbCIFilterApplier(const QImage& picture, const std::vector<std::shared_ptr<RbCIFilter>>& filters) {
  // SetInputPicture throws on a null picture, which is allowed here. The list is still empty at
  // this point, so the linking is done by the call at the end.
  if (!picture.isNull()) SetInputPicture(picture);
  for (const auto& filter : filters)
    if (filter) filters_.push_back(filter);
  UpdateFilterChain();
}

RbCIFilterApplier::RbCIFilterApplier(const QImage& picture, const std::shared_ptr<RbCIFilter>& filter)
    : RbCIFilterApplier(picture, std::vector<std::shared_ptr<RbCIFilter>>{filter}) {}

void RbCIFilterApplier::SetInputPicture(const QImage& picture) {
  if (picture.isNull()) throw NilObjectException();
  inImg_ = fx::Image::FromPicture(picture);
  UpdateFilterChain();
}

fx::Image RbCIFilterApplier::UpdateFilterChain() {
  if (inImg_.IsNull() || filters_.empty()) return {};
  filters_[0]->SetInputCIImage(inImg_);
  // Each filter gets its input before its output is read. A filter in the middle that gives no
  // output makes the next one's SetInputCIImage throw.
  for (size_t i = 1; i < filters_.size(); ++i) filters_[i]->SetInputCIImage(filters_[i - 1]->GetOutputCIImage());
  return filters_.back()->GetOutputCIImage();
}

std::shared_ptr<RbCIFilter> RbCIFilterApplier::UpdatePreviewFilter(double scale) const {
  auto filter = std::make_shared<RbCIAffineTransform>();
  filter->inputTransform(QTransform::fromScale(scale, scale));
  return filter;
}

QImage RbCIFilterApplier::NewTarget() const {
  const QRectF in = inImg_.extent();
  return MPicMng::NewMPicture(int64_t(in.width()), int64_t(in.height()), 32, 1, 1);
}

fx::Image RbCIFilterApplier::ChainOutput(bool update) {
  if (update) UpdateFilterChain();
  // A null answer means there was nothing to run, and callers return empty-handed; a chain that
  // ran without a result throws instead.
  if (inImg_.IsNull() || filters_.empty()) return {};
  const fx::Image output = filters_.back()->GetOutputCIImage();
  if (output.IsNull()) throw NilObjectException();
  return output;
}

QImage RbCIFilterApplier::ExecuteFilter(QImage* picture, bool update) {
  const fx::Image output = ChainOutput(update);
  if (output.IsNull()) return {};
  const QRectF extent = RenderedExtent(output, inImg_);
  QImage made;
  // A new picture is made only when none was given; otherwise the drawing goes straight into the
  // caller's.
  QImage& target = picture ? *picture : (made = NewTarget());
  // The output's coordinates are the input's: its origin goes to the target's origin.
  DrawOnto(ctx_, target, output, extent, extent.topLeft());
  return target;
}

QImage RbCIFilterApplier::ExecuteFilterOver(const QImage& backdrop, bool update) {
  const fx::Image output = ChainOutput(update);
  if (output.IsNull() || backdrop.isNull()) return {};
  const QRectF extent = RenderedExtent(output, inImg_);
  const QRectF whole(0, 0, backdrop.width(), backdrop.height());
  // A blur's extent of (-10, -10, 120, 120) contains a backdrop of 100 by 100 and takes the short
  // way; an output only 80 wide does not, and the backdrop has to be copied first.
  if (extent.contains(whole)) {
    QImage picture = ctx_.Render(output, whole);
    if (picture.isNull()) return {};
    // Destination-over is source-over with the roles swapped, the same blend of the same two
    // pixels: laying backdrop under the output gives the pixels of the output drawn onto it.
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    painter.drawImage(QPoint(0, 0), backdrop);
    return picture;
  }
  QImage picture = MPicMng::NewMPicture(backdrop.width(), backdrop.height(), 32, 1, 1, true);
  {
    // Source mode replaces the new picture's own pixels, so they do not show through a translucent
    // backdrop. The block ends this painter before DrawOnto draws into the same picture.
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), backdrop);
  }
  DrawOnto(ctx_, picture, output, extent, extent.topLeft());
  return picture;
}

QImage RbCIFilterApplier::ExecuteFilter(double scale, QImage* picture, bool update) {
  if (scale >= 1) {
    // At scale 2 an input of 100 by 80 grows to 200 by 160, and a new target, still 100 by 80,
    // shows its lower-left quarter.
    filters_.push_back(UpdatePreviewFilter(scale));
    // The extra filter is taken off on both ways out, so that the caller's list is as before even
    // after an exception.
    try {
      QImage result = ExecuteFilter(picture, update);
      filters_.pop_back();
      return result;
    } catch (...) {
      filters_.pop_back();
      throw;
    }
  }
  const fx::Image output = ChainOutput(update);
  if (output.IsNull()) return {};
  const QRectF full = RenderedExtent(output, inImg_);
  // Position and size both shrink: at 0.5 the extent (-10, -10, 220, 120) becomes (-5, -5, 110,
  // 60).
  const QRectF scaled(full.x() * scale, full.y() * scale, full.width() * scale, full.height() * scale);
  QImage made;
  QImage& target = picture ? *picture : (made = NewTarget());
  const QRect visible = fx::PixelRect(scaled.intersected(QRectF(0, 0, target.width(), target.height())));
  if (visible.isEmpty()) return target;
  const QImage rendered = ctx_.RenderScaled(output, visible, scale);
  if (rendered.isNull()) return target;
  {
    // With a target 100 high, a visible part at y 10 and 30 high is drawn from row 100 - (10 + 30)
    // = 60.
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // y up in the engine, down in the picture.
    painter.drawImage(QPoint(visible.x(), target.height() - (visible.y() + visible.height())), rendered);
  }
  return target;
}

void RbCIFilterApplier::ExecuteFilter(QPainter& graphics, bool update) {
  const fx::Image output = ChainOutput(update);
  if (output.IsNull()) return;
  const QRectF extent = RenderedExtent(output, inImg_);
  // No target size is known here, so the whole extent is rendered and the device does the
  // clipping.
  const QImage rendered = ctx_.Render(output, extent);
  if (rendered.isNull()) return;
  // The whole output, its top at the device's top (the engine's y runs up from the bottom).
  graphics.drawImage(QPointF(extent.x(), 0), rendered);
}

}  // namespace RbCoreImage
