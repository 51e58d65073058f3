#pragma once
// A task whose whole work is one callback, run on its own target with its own stored
// arguments; the callback's failures stay inside it. Cancelling releases the callback (and what
// it holds); running a cancelled call then throws NilObjectException.
#include "core/MivoCallback.h"
#include "tasks/Task.h"

#include <memory>
#include <mutex>

class TCall : public Task {
 public:
  TCall(std::shared_ptr<MivoCallback> callback, const QString& name);

  QString FullTypeName() const override { return QStringLiteral("TCall"); }

 protected:
  // The parameter is ignored; the result is nil.
  Variant RunTask(const Variant& param) override;
  void TaskCanceled() override;

 private:
  std::mutex callbackMutex_;
  std::shared_ptr<MivoCallback> paramCB_;
};
