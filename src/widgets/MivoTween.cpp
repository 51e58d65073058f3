#include "widgets/MivoTween.h"

#include "core/Clock.h"
#include "core/Exceptions.h"
#include "core/MivoCallback.h"

#include <QObject>

#include <cmath>

namespace {

double TweenNow() { return static_cast<double>(Clock::Microseconds()); }

}  // namespace

MivoTween::MivoTween(const TweenTargetRef& target, const QString& propName) {
  if (target.IsNull()) throw NilObjectException();
  const NumericPropertyHost* host = target.Get();
  const NumericPropertyHost::Property* property = host ? host->FindNumericProperty(propName) : nullptr;
  if (!property) throw KeyNotFoundException();
  TargetProp = propName;
  TargetPropInfo = *property;
  if (target.IsWindow()) {
    targetWindowRef_ = target.Window();
    targetIsWindow_ = true;
  } else {
    targetObjRef_ = target.ModelObject();
  }
}

bool MivoTween::UpdateValue() {
  if (!(StartTimeMS > 0)) return false;
  // fmin/fmax: a zero duration (0/0) ends the run instead of writing NaN.
  double rate = (TweenNow() - StartTimeMS) / (1000.0 * DurationMiliSec);
  rate = std::fmax(std::fmin(rate, 1.0), 0.0);
  SetValue(ValueForRate(StartValue, EndValue, rate));
  if (rate == 1.0) {
    EndTween();  // may run code that drops this tween: touch nothing after it
    return false;
  }
  return true;
}

void MivoTween::EndTween() {
  if (!(StartTimeMS > 0)) return;
  StartTimeMS = 0;
  SetValue(EndValue);
  if (std::shared_ptr<MivoCallback> onEnd = OnEnd) onEnd->Execute(false);
}

void MivoTween::StartTween(double endValue) {
  StartTimeMS = TweenNow();
  StartValue = GetValue();
  EndValue = endValue;
}

void MivoTween::StartTween(double startValue, double endValue, double durationMiliSec) {
  if (durationMiliSec > 0) DurationMiliSec = durationMiliSec;
  SetValue(startValue);
  StartTween(endValue);
}

TweenTargetRef MivoTween::GetTarget() const {
  if (targetIsWindow_) return TweenTargetRef(targetWindowRef_.data());
  return TweenTargetRef(targetObjRef_.lock());
}

double MivoTween::GetValue() const {
  try {
    TweenTargetRef target = GetTarget();  // holds a model object for the call
    NumericPropertyHost* host = target.Get();
    if (!host || !TargetPropInfo.Get) return 0;
    return TargetPropInfo.Get(*host);
  } catch (...) {
    // Read at every step: a property that cannot be read moves from 0, as a gone target does.
    return 0;
  }
}

void MivoTween::SetValue(double value) {
  try {
    TweenTargetRef target = GetTarget();
    NumericPropertyHost* host = target.Get();
    if (!host || !TargetPropInfo.Set) return;
    TargetPropInfo.Set(*host, value);
  } catch (...) {
    // A property that refuses the value leaves the motion without effect.
  }
}

double MivoTween::ValueForRate(double startValue, double endValue, double rate) const {
  switch (TweenType) {
    case EaseIn:
      return rate * rate * endValue + (1 - rate * rate) * startValue;
    case EaseOut: {
      const double q = (1 - rate) * (1 - rate);
      return q * startValue + (1 - q) * endValue;
    }
    default:
      return (1 - rate) * startValue + rate * endValue;
  }
}
