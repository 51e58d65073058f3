#include "viewer/OpenFailures.h"

#include "core/ModMessage.h"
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

void OpenFailures::AddShownInPart(TaskOutcome shown) {
  if (outermost_)
    shownInPart_.push_back(std::move(shown));
  else
    gGathering->AddShownInPart(std::move(shown));
}

void OpenFailures::Tell() {
  if (!outermost_)
    return;
  const std::vector<TaskOutcome> told = std::exchange(failures_, {});
  const QStringList partly = JobFailures::Lines(std::exchange(shownInPart_, {}));
  JobFailures::Tell(MC::Act_OpenFile(), told);
  if (partly.size() == 1)
    ModMessage::Msg_ShowMessage(MC::Msg_Picture_ShownInPart(), partly.front(), MC::OK(), QString(),
                                ModMessage::kWarningIcon);
  else if (!partly.isEmpty())
    ModMessage::Msg_ShowList(MC::Msg_Picture_ShownInPart(), QString(), partly, ModMessage::kWarningIcon);
}

OpenFailures* OpenFailures::Gathering() { return gGathering; }
