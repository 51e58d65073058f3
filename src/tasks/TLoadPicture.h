#pragma once
// A task that makes one picture on a worker (a decode, or a copy made for showing): only the
// QImage crosses over, through a future that holds it once the run has ended, null when the
// function gave none or threw, or when the task was cancelled before it ran. The finish callback
// (Task::SetOnFinish) runs on the main thread after that, so it may read the future without
// waiting.
//
// A cancel (ReqCancel: the manager's CancelAllTask, its shutdown at the quit, a caller done with
// the picture) raises the task's stop flag, which a decode in the run looks at between rows
// (DecodeStop): the run ends soon with a null picture, and Stopped tells it apart from a file
// that gave none.
//
// Hidden from the task window and quiet: whoever waits for the picture tells of a failure.
#include "tasks/Task.h"

#include <QImage>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

class TLoadPicture : public Task {
 public:
  explicit TLoadPicture(std::function<QImage()> make);
  QString FullTypeName() const override { return QStringLiteral("TLoadPicture"); }
  std::shared_future<QImage> Picture() const { return picture_; }
  // Whether the task was cancelled before its run ended: its picture, null or not, is not to
  // be used nor its absence told. Any thread.
  bool Stopped() const { return stop_->load(); }
  // The flag Stopped reads, for a finish callback, which may run after the task has gone.
  std::shared_ptr<const std::atomic<bool>> StopFlag() const { return stop_; }

 protected:
  void Open() override;
  // A throw still gives the future its (null) picture, so no waiter is left hanging; the
  // exception goes on to the task's own failure handling.
  Variant RunTask(const Variant& param) override;
  // Raises the stop flag. A task dropped before it ran hands over a null picture; a running
  // one hands over what its run makes, which the flag cuts short.
  void TaskCanceled() override;

 private:
  // Sets the future once; a later hand-over (a run after a cancel) changes nothing.
  void Hand(QImage picture);

  const std::function<QImage()> make_;
  std::atomic<bool> running_{false};
  const std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::once_flag handed_;
  std::promise<QImage> promise_;
  const std::shared_future<QImage> picture_ = promise_.get_future().share();
};
