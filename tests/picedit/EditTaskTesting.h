#pragma once
// What the edit task tests share: running a task on a picture as a task group would, an edit
// that notes each progress step and can cancel itself at one of them, and a memory ceiling under
// which a large picture cannot be made.
#include "core/PictureObject.h"
#include "support/ResourceLimits.h"
#include "tasks/PicEditTask.h"

#include <QImage>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace EditTaskTesting {

inline QImage RunOn(Task& task, const QImage& picture) {
  return PictureObject::FromVariant(task.Run(PictureObject::ToVariant(picture)));
}

// An edit T that notes the progress of each step and cancels itself at step cancelAt (1-based).
template <class T>
class Watched : public T {
 public:
  using T::T;
  std::vector<int> steps;
  size_t cancelAt = 0;

 protected:
  bool Step(int percent) override {
    steps.push_back(percent);
    if (steps.size() == cancelAt) this->ReqCancel();
    return T::Step(percent);
  }
};

// Holds the process to the address space it has now plus headroom bytes for the scope: a
// picture larger than the headroom cannot be made. Memory checkers reserve address space of
// their own as they go, so under one Usable() is false and the test skips.
class ScopedMemoryCeiling {
 public:
  explicit ScopedMemoryCeiling(rlim_t headroom) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)headroom;
#else
    unsigned long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    if (pages > 0)
      limit_ = std::make_unique<TestSupport::ScopedLimit>(RLIMIT_AS, rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + headroom);
#endif
  }
  bool Usable() const { return limit_ != nullptr; }

 private:
  std::unique_ptr<TestSupport::ScopedLimit> limit_;
};

}  // namespace EditTaskTesting
