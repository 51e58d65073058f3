#include "viewer/OpenFailures.h"

#include "core/MainThread.h"
#include "core/ModMessage.h"
#include "messages/MC.h"
#include "tasks/JobFailures.h"

#include <QWidget>

#include <utility>

struct OpenFailures::Batch {
  std::vector<TaskOutcome> failures;
  std::vector<TaskOutcome> shownInPart;
  // The windows that show them, the last added last.
  std::vector<QPointer<QWidget>> shownIn;
  // The parts not ended yet: the command, and each Later.
  int open = 0;

  void EndPart() {
    if (--open > 0)
      return;
    const std::vector<TaskOutcome> told = std::exchange(failures, {});
    const QStringList partly = JobFailures::Lines(std::exchange(shownInPart, {}));
    const std::vector<QPointer<QWidget>> windows = std::exchange(shownIn, {});
    JobFailures::Tell(MC::Act_OpenFile(), told);
    // Over the picture's viewer, which need not be in front (a folder window a later start
    // brought forward), nor still open after the alert above.
    QWidget* about = nullptr;
    for (auto window = windows.rbegin(); window != windows.rend() && !about; ++window)
      if (*window && (*window)->isVisible())
        about = *window;
    if (partly.size() == 1)
      ModMessage::Msg_ShowMessage(MC::Msg_Picture_ShownInPart(), partly.front(), MC::OK(), QString(),
                                  ModMessage::kWarningIcon, false, about);
    else if (!partly.isEmpty())
      ModMessage::Msg_ShowList(MC::Msg_Picture_ShownInPart(), QString(), partly, ModMessage::kWarningIcon, false,
                               about);
  }
};

namespace {

OpenFailures* gGathering = nullptr;

}  // namespace

OpenFailures::Later::Later(std::shared_ptr<Batch> batch) : batch_(std::move(batch)) { ++batch_->open; }

OpenFailures::Later::~Later() {
  if (!batch_)
    return;
  // A landing that never ran still ends its part, so the rest of the batch is told; later, on the
  // main thread, never from inside whatever dropped it.
  const std::shared_ptr<Batch> batch = std::move(batch_);
  if (!MainThread::Post([batch] { batch->EndPart(); }))
    batch->EndPart();
}

OpenFailures::OpenFailures() : previous_(gGathering), outermost_(gGathering == nullptr) {
  if (outermost_) {
    batch_ = std::make_shared<Batch>();
    batch_->open = 1;
    gGathering = this;
  }
}

OpenFailures::OpenFailures(const std::shared_ptr<Later>& later) : previous_(gGathering), outermost_(true) {
  if (later && later->batch_) {
    // The part this landing ends moves from the Later to this one.
    batch_ = std::move(later->batch_);
  } else {
    batch_ = std::make_shared<Batch>();
    batch_->open = 1;
  }
  gGathering = this;
}

OpenFailures::~OpenFailures() {
  if (!outermost_)
    return;
  gGathering = previous_;
  // A part left without Tell (an exception on its way) is ended without a word from here; the
  // batch's other parts still tell it.
  if (batch_)
    --batch_->open;
}

void OpenFailures::Add(TaskOutcome failure) {
  if (outermost_)
    batch_->failures.push_back(std::move(failure));
  else
    gGathering->Add(std::move(failure));
}

void OpenFailures::AddShownInPart(TaskOutcome shown, QWidget* window) {
  if (!outermost_) {
    gGathering->AddShownInPart(std::move(shown), window);
    return;
  }
  batch_->shownInPart.push_back(std::move(shown));
  if (window)
    batch_->shownIn.emplace_back(window);
}

void OpenFailures::Tell() {
  if (!outermost_ || !batch_)
    return;
  // This one no longer gathers: what arrives while the alerts are up goes to whoever gathers then.
  gGathering = previous_;
  const std::shared_ptr<Batch> batch = std::move(batch_);
  batch->EndPart();
}

OpenFailures* OpenFailures::Gathering() { return gGathering; }

std::shared_ptr<OpenFailures::Later> OpenFailures::Expect() {
  if (!gGathering)
    return nullptr;
  return std::make_shared<Later>(gGathering->batch_);
}
