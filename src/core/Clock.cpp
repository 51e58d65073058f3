/*
 * Answers time and sleep requests from the installed Source, or from the system's clocks when
 * there is none. The public functions fetch the source through Current, whose shared_ptr keeps it
 * alive until the call ends even if Install replaces it meanwhile.
 */
#include "core/Clock.h"

#include <mutex>
#include <time.h>

namespace Clock {
namespace {

std::mutex g_mutex;
std::shared_ptr<Source> g_source;  // empty: the real clock
// Lets the hot path (every log row) skip the lock while no fake clock is installed.
std::atomic<bool> g_installed{false};

std::shared_ptr<Source> Current() {
  if (!g_installed.load(std::memory_order_acquire)) return nullptr;
  std::lock_guard lock(g_mutex);
  return g_source;
}

int64_t RealMicroseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The cast comes before the multiplication to keep it in 64 bits; 2 s and 500,999 ns give
  // 2,000,500.
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t RealWallMicroseconds() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void RealSleep(int64_t micros) {
  if (micros <= 0) return;
  timespec ts{static_cast<time_t>(micros / 1000000), static_cast<long>((micros % 1000000) * 1000)};
  // A signal ends nanosleep early and leaves the remaining time in ts, so the loop sleeps only the
  // rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace

int64_t Source::WallMicroseconds() { return RealWallMicroseconds(); }

FakeClock::FakeClock(int64_t start) : now_(start), start_(start), wallStart_(RealWallMicroseconds()) {}

int64_t FakeClock::WallMicroseconds() { return wallStart_ + (now_.load() - start_); }

void FakeClock::SleepMicros(int64_t micros) {
  if (micros <= 0) return;
  now_ += micros;
  slept_ += micros;
}

int64_t Microseconds() {
  if (auto source = Current()) return source->Microseconds();
  return RealMicroseconds();
}

void SleepMicros(int64_t micros) {
  if (auto source = Current())
    source->SleepMicros(micros);
  else
    RealSleep(micros);
}

int64_t WallMicroseconds() {
  if (auto source = Current()) return source->WallMicroseconds();
  return RealWallMicroseconds();
}

void Install(std::shared_ptr<Source> source) {
  std::lock_guard lock(g_mutex);
  // The flag may turn true before g_source is set, but a reader that sees it must then wait for
  // the lock.
  g_installed.store(source != nullptr, std::memory_order_release);
  g_source = std::move(source);
}

}  // namespace Clock
