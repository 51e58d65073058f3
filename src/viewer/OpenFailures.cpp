#include "viewer/OpenFailures.h"

#include "messages/MC.h"
#include "tasks/JobFailures.h"

#include <utility>

namespace {

OpenFailures* gGathering = nullptr;

}  // namespace

OpenFailures::OpenFailures() : outermost_(gGathering == nullptr) {
  if (outermost_)
    gGathering = this;
}

OpenFailures::~OpenFailures() {
  if (outermost_)
    gGathering = nullptr;
}

void OpenFailures::Add(TaskOutcome failure) {
  if (outermost_)
    failures_.push_back(std::move(failure));
  else
    gGathering->Add(std::move(failure));
}

void OpenFailures::Tell() {
  if (!outermost_)
    return;
  const std::vector<TaskOutcome> told = std::move(failures_);
  failures_.clear();
  JobFailures::Tell(MC::Act_OpenFile(), told);
}

OpenFailures* OpenFailures::Gathering() { return gGathering; }
