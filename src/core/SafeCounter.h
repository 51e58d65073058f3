#pragma once
// An integer counter that any thread may change; each change and its result are one step, so
// concurrent callers of Up get distinct values.
#include <atomic>
#include <cstdint>

class SafeCounter {
 public:
  explicit SafeCounter(int64_t initial = 0) : value_(initial) {}
  SafeCounter(const SafeCounter&) = delete;
  SafeCounter& operator=(const SafeCounter&) = delete;

  // Adds n and returns the value right after this addition.
  int64_t Add(int64_t n) { return value_.fetch_add(n) + n; }
  int64_t Up() { return Add(1); }
  int64_t Down() { return Add(-1); }
  void SetValue(int64_t v) { value_.store(v); }
  // The current value; it may change right after.
  int64_t GetValue() const { return value_.load(); }

 private:
  std::atomic<int64_t> value_;
};
