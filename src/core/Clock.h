#pragma once
// The one monotonic microsecond clock behind every timing rule (tweens, clicks, waits, fades,
// time-outs, log rows). Tests install a FakeClock and move time by hand instead of sleeping.
// Safe to call from any thread.
#include <atomic>
#include <cstdint>
#include <memory>

namespace Clock {

class Source {
 public:
  virtual ~Source() = default;
  // Microseconds since an arbitrary fixed point (the computer's start for the real clock).
  virtual int64_t Microseconds() = 0;
  virtual void SleepMicros(int64_t micros) = 0;
  // Wall-clock microseconds since 1970, for comparing with file times. The real clock's by
  // default.
  virtual int64_t WallMicroseconds();
};

// A clock that only moves when told; SleepMicros advances it instead of waiting.
// Its wall clock starts at the real wall time of its making and moves with it.
class FakeClock : public Source {
 public:
  explicit FakeClock(int64_t start = 0);
  int64_t Microseconds() override { return now_.load(); }
  int64_t WallMicroseconds() override;
  void SleepMicros(int64_t micros) override;
  void Advance(int64_t micros) { now_ += micros; }
  void Set(int64_t micros) { now_ = micros; }
  // Total of every SleepMicros call, for tests of waits.
  int64_t Slept() const { return slept_.load(); }

 private:
  std::atomic<int64_t> now_;
  std::atomic<int64_t> slept_{0};
  int64_t start_;
  int64_t wallStart_;
};

int64_t Microseconds();
void SleepMicros(int64_t micros);
// Wall-clock microseconds since 1970 (the installed clock's).
int64_t WallMicroseconds();

// Installs a clock for the whole program (nullptr restores the real one). Meant for tests.
void Install(std::shared_ptr<Source> source);

// Installs a clock for a scope and restores the real clock after.
class ScopedClock {
 public:
  explicit ScopedClock(std::shared_ptr<Source> source) { Install(std::move(source)); }
  ~ScopedClock() { Install(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace Clock
