#include "tasks/MainThreadCallbackExecutor.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/MainThread.h"

#include <future>

namespace {

void RunOnMainThread(const std::shared_ptr<MivoCallback>& callback) {
  ErrMng::Guarded([&callback] { callback->Execute(false, nullptr); });
}

}  // namespace

void MainThreadCallbackExecutor::Execute(std::shared_ptr<MivoCallback> callback) {
  if (!callback) return;
  MainThread::Post([callback = std::move(callback)] { RunOnMainThread(callback); });
}

Variant MainThreadCallbackExecutor::ExecuteSync(std::shared_ptr<MivoCallback> callback) {
  if (!callback)
    throw NilObjectException(QStringLiteral("MainThreadCallbackExecutor.ExecuteSync: no callback"));
  if (MainThread::IsMainThread()) {
    Execute(std::move(callback));
    throw NilObjectException(
        QStringLiteral("MainThreadCallbackExecutor.ExecuteSync: cannot wait on the main thread"));
  }

  // The promise is kept by the queued call: should the call be dropped unrun (the application
  // shutting down), the waiter is released with a broken-promise error instead of hanging.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  const bool posted = MainThread::Post([callback, done] {
    RunOnMainThread(callback);
    done->set_value();
  });
  if (!posted)
    throw NilObjectException(QStringLiteral("MainThreadCallbackExecutor.ExecuteSync: no main thread"));
  finished.get();
  // The main thread is done with the callback: reading it here is ordered after its run.
  return callback->ReturnValue();
}
