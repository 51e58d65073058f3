#pragma once
// RbCoreImage::RbCITransitionSubFilter: a filter that a transition lays over its frames while
// it is under way, with one numeric parameter (TweenPropName) driven by the transition's time
// on a hump: PropValueFrom at times 0 and 1, PropValueTo at 0.5. The six subclasses each make
// one filter class, centre it where they must, and choose the key and the end value; their
// creator gives the peak.
//
// Main thread only, like the transitions that hold them.
#include "coreimage/RbCIFilterClasses.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace RbCoreImage {

class RbCITransitionSubFilter {
 public:
  // Drives nothing until TweenPropName is set.
  explicit RbCITransitionSubFilter(std::shared_ptr<RbCIFilter> filter);
  virtual ~RbCITransitionSubFilter() = default;

  // Records t, raises TimeChanged, then sets the driven parameter (recorded in the filter's
  // settings). An engine failure to take the value is logged and the frame keeps the previous
  // value; the program's own errors (a nil filter: NilObjectException) go to the caller.
  virtual void inputTime(double t);
  const std::shared_ptr<RbCIFilter>& Filter() const { return _Filter; }

  // Raised with the new time before the parameter is driven.
  std::function<void(double)> TimeChanged;

  QString TweenPropName;
  double PropValueFrom = 0;
  double PropValueTo = 1;
  double CurrentTime = 0;

 private:
  std::shared_ptr<RbCIFilter> _Filter;
};

class RbCICrystallizeSubFilter : public RbCITransitionSubFilter {
 public:
  explicit RbCICrystallizeSubFilter(int64_t peak);
};

class RbCIExposureAdjustSubFilter : public RbCITransitionSubFilter {
 public:
  explicit RbCIExposureAdjustSubFilter(double peak);
};

class RbCIGaussianBlurSubFilter : public RbCITransitionSubFilter {
 public:
  explicit RbCIGaussianBlurSubFilter(double peak);
};

class RbCIBloomSubFilter : public RbCITransitionSubFilter {
 public:
  explicit RbCIBloomSubFilter(double peak);
};

class RbCIPixellateSubFilter : public RbCITransitionSubFilter {
 public:
  explicit RbCIPixellateSubFilter(double peak);
};

class RbCIZoomBlurSubFilter : public RbCITransitionSubFilter {
 public:
  explicit RbCIZoomBlurSubFilter(double peak);
};

}  // namespace RbCoreImage
