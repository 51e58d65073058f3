/*
 * Feeds the target picture and the time to the transition's engine filter, then chains a second
 * filter behind it. Each inputTime call drives both stages, so it has to come before
 * GetOutputCIImage for the frame to match the time.
 */
#include "coreimage/RbCITransition.h"

#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/Variant.h"

namespace RbCoreImage {

RbCITransition::RbCITransition() { Sign(); }

void RbCITransition::SetInputTargetCIImage(const fx::Image& image) {
  if (image.IsNull() || !Filter) throw NilObjectException();
  // Comes before the member is assigned, so a throw here leaves the previous target in
  // InputTargetCIImage_.
  SetValueForKey(fx::Value(image), QStringLiteral("inputTargetImage"));
  InputTargetCIImage_ = image;
}

void RbCITransition::SetInputTargetPicture(const QImage& picture) {
  if (picture.isNull()) return;
  const fx::Image image = fx::Image::FromPicture(picture);
  if (!image.IsNull()) SetInputTargetCIImage(image);
}

void RbCITransition::inputTime(double t) {
  SetValueForKey(t, QStringLiteral("inputTime"));
  if (_SubFilter) _SubFilter->inputTime(t);
  LastInputTime_ = t;
  LogMng::AddToLog(QStringLiteral("RbCoreImage.RbCITransition.inputTime"),
                   QStringLiteral("inputTime=") + Variant(t).ToString());
}

fx::Image RbCITransition::GetOutputCIImage() {
  fx::Image image = RbCIFilter::GetOutputCIImage();
  // The first and last frames are the plain transition.
  if (!_SubFilter || !(LastInputTime_ > 0 && LastInputTime_ < 1)) return image;
  const std::shared_ptr<RbCIFilter>& over = _SubFilter->Filter();
  if (!over) throw NilObjectException();
  // The blended frame becomes the second filter's input, so the effect covers source and target
  // together.
  over->SetInputCIImage(image);
  return over->GetOutputCIImage();
}

QString RbCITransition::GetDisplayName() const {
  if (_SubFilter && _SubFilter->Filter()) return _SubFilter->Filter()->DisplayName;
  return DisplayName;
}

}  // namespace RbCoreImage
