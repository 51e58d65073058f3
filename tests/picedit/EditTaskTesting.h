#pragma once
// What the edit task tests share: running a task on a picture as a task group would, and an
// edit that notes each progress step and can cancel itself at one of them.
#include "core/PictureObject.h"
#include "tasks/PicEditTask.h"

#include <QImage>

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

}  // namespace EditTaskTesting
