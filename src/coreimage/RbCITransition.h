#pragma once
// RbCoreImage::RbCITransition: a transition filter (a source as "inputImage", a target as
// "inputTargetImage" and a time from 0 to 1) with an optional sub-filter laid over its frames
// while 0 < time < 1. Concrete transitions bind their engine filter by name in their
// constructors. The target, the sub-filter and the last time are not archived: the archive is
// the filter's.
//
// RbCoreImage::TransitionCenter is what a transition offers when its effect has a centre: the
// applier gives it the middle of the drawing area before each frame.
//
// Main thread only: the slideshow's painting.
#include "coreimage/RbCIFilter.h"
#include "coreimage/RbCITransitionSubFilter.h"

#include <memory>

namespace RbCoreImage {

class TransitionCenter {
 public:
  virtual ~TransitionCenter() = default;
  virtual void inputCenter(float x, float y) = 0;
};

class RbCITransition : public RbCIFilter {
 public:
  // Unbound, like its base.
  RbCITransition();
  QString FullTypeName() const override { return QStringLiteral("RbCoreImage.RbCITransition"); }

  // Passes image as "inputTargetImage" (unrecorded) and keeps it. NilObjectException for a null
  // image or an unbound filter.
  virtual void SetInputTargetCIImage(const fx::Image& image);
  // A null picture keeps the previous target.
  virtual void SetInputTargetPicture(const QImage& picture);
  // Sets "inputTime" (recorded), passes t to the sub-filter, keeps t and logs "inputTime=" + t.
  virtual void inputTime(double t);
  // The plain frame, through the sub-filter's filter while 0 < the last time < 1.
  fx::Image GetOutputCIImage() override;
  // The sub-filter's filter's display name while a sub-filter is set, else the transition's.
  virtual QString GetDisplayName() const;

  const std::shared_ptr<RbCITransitionSubFilter>& SubFilter() const { return _SubFilter; }
  // Null removes the sub-filter.
  void SetSubFilter(std::shared_ptr<RbCITransitionSubFilter> subFilter) { _SubFilter = std::move(subFilter); }

  const fx::Image& InputTargetCIImage() const { return InputTargetCIImage_; }
  double LastInputTime() const { return LastInputTime_; }

 private:
  fx::Image InputTargetCIImage_;
  std::shared_ptr<RbCITransitionSubFilter> _SubFilter;
  double LastInputTime_ = 0;
};

}  // namespace RbCoreImage
