/*
 * Turns a transition's time into one numeric filter parameter that moves from an end value to a
 * peak and back. Each subclass constructor makes its filter and then calls Drive to choose the key
 * and range. From then on inputTime computes the value and writes it into the filter, which the
 * transition later applies to its frame.
 */
#include "coreimage/RbCITransitionSubFilter.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/Variant.h"

#include <cmath>

namespace RbCoreImage {

namespace {

// The filter made with its centre in the middle of whatever input it is given.
template <class F>
std::shared_ptr<F> Centred() {
  auto filter = std::make_shared<F>();
  filter->inputCenter(0.5f, 0.5f, true);
  return filter;
}

void Drive(RbCITransitionSubFilter& sub, const QString& key, double end, double peak) {
  sub.PropValueFrom = end;
  sub.PropValueTo = peak;
  // Setting the key is what switches driving on, as inputTime returns early while it is empty.
  sub.TweenPropName = key;
}

}  // namespace

RbCITransitionSubFilter::RbCITransitionSubFilter(std::shared_ptr<RbCIFilter> filter) : _Filter(std::move(filter)) {}

void RbCITransitionSubFilter::inputTime(double t) {
  CurrentTime = t;
  // Runs before the key and range are read, so a handler can still change them for this frame.
  if (TimeChanged) TimeChanged(t);
  if (TweenPropName.isEmpty()) return;
  // Maps times 0 to 1 onto -1 to 1; the value is the mean of a parabola and a triangle over x.
  // From 0 to 20 at t = 0.25, x is -0.5, the parabola gives 15, the triangle 10 and the result is
  // 12.5, the same as at 0.75. Nothing is clamped, so t outside 0 to 1 overshoots the end value.
  const double x = 2 * t - 1;
  // This order of operations gives the end and peak values exactly.
  const double value =
      (PropValueTo - x * x * (PropValueTo - PropValueFrom) + (PropValueFrom + (1 - std::abs(x)) * (PropValueTo - PropValueFrom))) *
      0.5;
  if (!_Filter) throw NilObjectException();
  try {
    _Filter->SetValueForKey(value, TweenPropName);
  } catch (const RuntimeException&) {
    // Handlers are tried in order, so this one has to stay ahead of the std::exception one.
    throw;
  } catch (const std::exception& e) {
    // The engine's own failure: the frame goes on with the previous value.
    ErrMng::LogError(QStringLiteral("RbCoreImage.RbCITransitionSubFilter.inputTime"),
                     QStringLiteral("fail to set prop : ") + TweenPropName + QStringLiteral(" = ") +
                         Variant(value).ToString() + QStringLiteral(": ") + ErrMng::ExceptionText(e));
  }
}

// Cannot use Centred, because RbCICrystallize::inputCenter takes no relative flag.
RbCICrystallizeSubFilter::RbCICrystallizeSubFilter(int64_t peak) : RbCITransitionSubFilter([] {
  auto filter = std::make_shared<RbCICrystallize>();
  filter->inputCenter(0.5f, 0.5f);
  return filter;
}()) {
  Drive(*this, QStringLiteral("inputRadius"), 1.0, double(peak));
}

RbCIExposureAdjustSubFilter::RbCIExposureAdjustSubFilter(double peak)
    : RbCITransitionSubFilter(std::make_shared<RbCIExposureAdjust>()) {
  // A negative peak works too: with -2, the value at t = 0.25 is -1.25.
  Drive(*this, QStringLiteral("inputEV"), 0, peak);
}

RbCIGaussianBlurSubFilter::RbCIGaussianBlurSubFilter(double peak)
    : RbCITransitionSubFilter(std::make_shared<RbCIGaussianBlur>()) {
  Drive(*this, QStringLiteral("inputRadius"), 0, peak);
}

RbCIBloomSubFilter::RbCIBloomSubFilter(double peak) : RbCITransitionSubFilter(std::make_shared<RbCIBloom>()) {
  Drive(*this, QStringLiteral("inputRadius"), 0.1, peak);
}

RbCIPixellateSubFilter::RbCIPixellateSubFilter(double peak) : RbCITransitionSubFilter(Centred<RbCIPixellate>()) {
  Drive(*this, QStringLiteral("inputScale"), 1.0, peak);
}

RbCIZoomBlurSubFilter::RbCIZoomBlurSubFilter(double peak) : RbCITransitionSubFilter(Centred<RbCIZoomBlur>()) {
  Drive(*this, QStringLiteral("inputAmount"), 1.0, peak);
}

}  // namespace RbCoreImage
