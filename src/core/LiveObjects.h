#pragma once
// Counts of the program's live objects, for the memory checker window and App::ObjectCount.
// C++ keeps no list of live objects, so objects count themselves: every Object in one total,
// and a class that wants a row of its own also derives from LiveObjects::Counted<T> (its
// subclasses count under T's name). Only these and QObjects can be counted; plain values and
// standard-library or Qt value types cannot.
//
// Threads: making and dropping counted objects is safe from any thread (one relaxed atomic
// step each, a class registered at its first construction); a count read while other threads
// make objects is a moment's value. Snapshot() walks the QObject tree: main thread only.
#include <QString>

#include <atomic>
#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

namespace LiveObjects {

// The number of live Objects.
int64_t Total();

// Counting is on by default. Off, objects made from then on are not counted, and a counted
// object is still uncounted when it goes, so the counts stay true across a switch. Exists to
// measure what counting costs.
void SetEnabled(bool enabled);
bool IsEnabled();

// The counted classes by name (case-insensitive order), a row "Object" with Total(), then the
// live QObjects reachable from the application object and the top-level widgets, counted by
// their class names in the same order. Main thread.
std::vector<std::pair<QString, int64_t>> Snapshot();

// Bytes of memory in use by the allocator, mmapped blocks included.
uint64_t MemoryInUse();

namespace Detail {

// The live count of one class: constant-initialised, never destroyed before the objects that
// use it, registered for Snapshot() at its first use.
struct ClassCounter {
  const std::type_info* type;
  std::atomic<int64_t> live;
};

// Counts one object in (when counting is on; the result says whether it was) and out.
bool Enter(std::atomic<int64_t>& counter);
void Leave(std::atomic<int64_t>& counter);
std::atomic<int64_t>& TotalCounter();
// Adds the counter to those that Snapshot() lists, once.
ClassCounter& Register(ClassCounter& counter);

}  // namespace Detail

// Base of a class counted by name. Copies are counted as new objects; assignment changes no
// count.
template <class T>
class Counted {
 protected:
  Counted() noexcept : counted_(Detail::Enter(Counter())) {}
  Counted(const Counted&) noexcept : Counted() {}
  Counted& operator=(const Counted&) noexcept { return *this; }
  ~Counted() {
    if (counted_) Detail::Leave(Counter());
  }

 private:
  static std::atomic<int64_t>& Counter() {
    // A function-local static is made once even when threads race to the first object.
    static Detail::ClassCounter& counter = Detail::Register(storage_);
    return counter.live;
  }
  static inline Detail::ClassCounter storage_{&typeid(T), 0};
  bool counted_;
};

}  // namespace LiveObjects
