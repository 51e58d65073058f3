#pragma once
// Carries a MivoCallback from any thread to the main thread and runs it there, from the event
// loop, as one queued call. Workers and tasks hand their results to the user interface this way.
//
// The callback runs with raise-on-failure false on its own stored target, so a failing method
// is dropped by the callback itself; anything else escaping goes to the unhandled-exception
// path, never across the event loop.
#include "core/MivoCallback.h"
#include "core/Variant.h"

#include <memory>

class MainThreadCallbackExecutor {
 public:
  MainThreadCallbackExecutor() = delete;

  // Posts the callback and returns at once; it runs later on the main thread, also when the
  // caller is the main thread. The queued call keeps the callback alive until it has run.
  // A null callback posts nothing.
  static void Execute(std::shared_ptr<MivoCallback> callback);

  // From a worker: posts the callback, blocks until it has run on the main thread (also when it
  // failed) and gives its ReturnValue. On the main thread waiting would deadlock: the callback
  // is posted as Execute does, and NilObjectException is thrown. A null callback runs nothing
  // and throws NilObjectException.
  static Variant ExecuteSync(std::shared_ptr<MivoCallback> callback);
};
