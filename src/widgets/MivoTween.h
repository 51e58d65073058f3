#pragma once
// Moves one named numeric property of an object from a start value to an end value over a
// duration, along a linear, ease-in or ease-out curve. It has no timer: its owner (normally a
// MivoTweenContainer) calls UpdateValue on every tick, and each call writes the value that
// belongs to the time elapsed since the start, so the motion lasts its duration whatever the
// tick rate and always lands exactly on the end value.
//
// The target is held weakly: a tween never keeps an object alive. Once the target has gone the
// tween keeps counting time and ends normally; reads give 0 and writes go nowhere. A failing
// read or write is swallowed (a failed read counts 0).
//
// Times come from Clock in microseconds; StartTimeMS holds microseconds despite its name, and 0
// means "not running". Main thread only.
#include "widgets/NumericPropertyHost.h"
#include "widgets/TweenTargetRef.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class MivoCallback;

class MivoTween {
 public:
  // Easing curves; any other value of TweenType behaves as Linear.
  enum Curve : int64_t { Linear = 0, EaseIn = 1, EaseOut = 2 };

  // Binds the tween to the first property of the target's class whose name matches propName in
  // any letter case. NilObjectException for no target, KeyNotFoundException for no such
  // property. The tween is not running.
  MivoTween(const TweenTargetRef& target, const QString& propName);
  MivoTween(const MivoTween&) = delete;
  MivoTween& operator=(const MivoTween&) = delete;

  // Advances to the present; true while still running afterwards, false when the tween was not
  // running or has just ended (then OnEnd has run).
  bool UpdateValue();
  // Ends a running tween at once: writes EndValue and runs OnEnd. Does nothing when idle.
  void EndTween();
  // (Re)starts from the property's current value toward endValue; a running tween is abandoned
  // without OnEnd, so the motion continues from where it is.
  void StartTween(double endValue);
  // Writes startValue at once, then starts toward endValue. A duration above 0 replaces
  // DurationMiliSec; 0 or less keeps the previous one.
  void StartTween(double startValue, double endValue, double durationMiliSec);

  // The target while it is alive, else a null ref.
  TweenTargetRef GetTarget() const;
  // The property name as the caller spelled it.
  QString GetPropName() const { return TargetProp; }
  bool IsRunning() const { return StartTimeMS > 0; }

  double StartValue = 0;
  double EndValue = 0;
  double DurationMiliSec = 300;
  int64_t TweenType = Linear;
  // Run with raise-on-failure false when a run ends (by time or by EndTween).
  std::shared_ptr<MivoCallback> OnEnd;

 private:
  double GetValue() const;
  void SetValue(double value);
  double ValueForRate(double startValue, double endValue, double rate) const;

  std::weak_ptr<NumericPropertyHost> targetObjRef_;
  QPointer<QObject> targetWindowRef_;
  bool targetIsWindow_ = false;
  QString TargetProp;
  double StartTimeMS = 0;
  NumericPropertyHost::Property TargetPropInfo;
};
