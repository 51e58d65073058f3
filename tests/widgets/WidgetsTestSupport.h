#pragma once
// Fixtures of the widget kit tests: a fake clock and scripted pointer for every test, objects
// with named numeric properties, and a callback target that counts its calls.
#include "core/CallbackTarget.h"
#include "core/Clock.h"
#include "core/Exceptions.h"
#include "core/InputState.h"
#include "core/MivoCallback.h"
#include "core/Numbers.h"
#include "widgets/NumericPropertyHost.h"

#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace WidgetsTest {

constexpr int64_t kMs = 1000;  // Clock counts microseconds

// The clock starts well above 0: a start time of 0 means "not running".
class TimedTest : public ::testing::Test {
 protected:
  std::shared_ptr<Clock::FakeClock> clock_ = std::make_shared<Clock::FakeClock>(5000 * kMs);
  Clock::ScopedClock scopedClock_{clock_};
  ScopedFakeInput input_;
};

// A model object like a tab item: an integer "PhysicalLeft", a double "Time", and "Broken",
// whose read and write both throw.
class Slide : public NumericPropertyHost {
 public:
  int64_t physicalLeft = 0;
  double time = 0;

  const PropertyTable& NumericProperties() const override { return Table(); }
  static const PropertyTable& Table() {
    static const PropertyTable table = {
        {"PhysicalLeft", [](NumericPropertyHost& h) -> double { return double(Self<Slide>(h).physicalLeft); },
         [](NumericPropertyHost& h, double v) { Self<Slide>(h).physicalLeft = Numbers::ToInt64(v); }},
        {"Time", [](NumericPropertyHost& h) { return Self<Slide>(h).time; },
         [](NumericPropertyHost& h, double v) { Self<Slide>(h).time = v; }},
        {"Broken", [](NumericPropertyHost&) -> double { throw IOException(QStringLiteral("read")); },
         [](NumericPropertyHost&, double) { throw IOException(QStringLiteral("write")); }},
    };
    return table;
  }
};

// Extends the base table; its own "time" comes after the base's "Time", so lookups keep
// finding the base's.
class SubSlide : public Slide {
 public:
  double ownTime = 0;
  const PropertyTable& NumericProperties() const override {
    static const PropertyTable table =
        Extend(Slide::Table(), {{"time", [](NumericPropertyHost& h) { return Self<SubSlide>(h).ownTime; },
                                 [](NumericPropertyHost& h, double v) { Self<SubSlide>(h).ownTime = v; }},
                                {"Opacity", [](NumericPropertyHost& h) { return Self<SubSlide>(h).ownTime; },
                                 [](NumericPropertyHost& h, double v) { Self<SubSlide>(h).ownTime = v; }}});
    return table;
  }
};

// A window exposing its content area.
class GeometryWindow : public QWidget, public NumericPropertyHost {
 public:
  const PropertyTable& NumericProperties() const override { return WindowGeometryProperties(); }
};

// Counts calls of "Fired" and runs an optional action with them.
class Counter : public CallbackTarget {
 public:
  int fired = 0;
  std::function<void()> onFired;

  const MethodTable& CallbackMethods() const override {
    static const MethodTable table = {{"Fired", 0, [](CallbackTarget& t, const VariantArray&) -> Variant {
                                         Counter& self = Self<Counter>(t);
                                         ++self.fired;
                                         if (self.onFired) self.onFired();
                                         return {};
                                       }}};
    return table;
  }
};

inline std::shared_ptr<MivoCallback> FiredCallback(const std::shared_ptr<Counter>& counter) {
  return MivoCallback::Create(counter, QStringLiteral("Fired"));
}

}  // namespace WidgetsTest
