#include "tasks/TCall.h"

#include "core/Exceptions.h"

TCall::TCall(std::shared_ptr<MivoCallback> callback, const QString& name) : paramCB_(std::move(callback)) {
  SetTaskName(name);
  // A call scheduled by code (a count, a delayed command): its caller handles what it does.
  SetTelling(Telling::Quiet);
}

Variant TCall::RunTask(const Variant&) {
  std::shared_ptr<MivoCallback> callback;
  {
    std::lock_guard lock(callbackMutex_);
    callback = paramCB_;
  }
  if (!callback) throw NilObjectException(QStringLiteral("TCall: the callback was released"));
  callback->Execute(false, nullptr);
  return Variant();
}

void TCall::TaskCanceled() {
  std::shared_ptr<MivoCallback> released;
  {
    std::lock_guard lock(callbackMutex_);
    released.swap(paramCB_);
  }
  // released goes here, outside the lock: what the callback holds may run destructors.
}
