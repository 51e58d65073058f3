#pragma once
// A volume of the test's own mount table (OwnMountTable, a type that may not answer) that stops
// answering as a stopped server does, without a server: its thread in VolumeFacts is held in a
// look that does not come back until Release (or the end of the object). Whatever is asked of
// the volume meanwhile queues behind it; VolumeFacts::Hangs tells it once the look has been out
// longer than its bound. Main thread.
#include "osbridge/VolumeFacts.h"
#include "support/TestSupport.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace TestSupport {

class HeldVolume {
 public:
  explicit HeldVolume(std::filesystem::path volume) : volume_(std::move(volume)), gate_(std::make_shared<Gate>()) {
    static std::atomic<int> held{0};
    // Shared with the volume's thread, which outlives this object when a test fails.
    const std::shared_ptr<Gate> gate = gate_;
    VolumeFacts::Ask<int>(volume_, "held " + std::to_string(++held), [gate] {
      std::unique_lock lock(gate->mutex);
      gate->entered = true;
      gate->released.wait(lock, [&] { return gate->open; });
      return 0;
    });
  }
  ~HeldVolume() { Release(); }
  HeldVolume(const HeldVolume&) = delete;
  HeldVolume& operator=(const HeldVolume&) = delete;

  // Waits until the held look runs on the volume's thread and VolumeFacts takes the volume as
  // hanging; false when that never came. A look still queued (the threads the service keeps are
  // all busy or lingering after an earlier test) hangs the volume too, but holds no thread.
  bool Hangs() const {
    return PumpUntil([&] { return Entered() && VolumeFacts::Hangs(volume_); });
  }
  void Release() {
    {
      std::lock_guard lock(gate_->mutex);
      gate_->open = true;
    }
    gate_->released.notify_all();
  }

 private:
  struct Gate {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    bool entered = false;  // the look runs
  };
  bool Entered() const {
    std::lock_guard lock(gate_->mutex);
    return gate_->entered;
  }
  std::filesystem::path volume_;
  std::shared_ptr<Gate> gate_;
};

}  // namespace TestSupport
