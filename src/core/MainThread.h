#pragma once
// Hands work to the main thread (the thread of the QCoreApplication) and waits for it. Used by
// the operations that show windows (alerts, the text input) when a worker thread calls them.
#include <functional>

namespace MainThread {

// True on the application's main thread, and also when no application object exists yet.
bool IsMainThread();

// Runs fn on the main thread and returns when it has finished; an exception escaping fn is
// rethrown here. On the main thread (or without an application) fn runs at once. From a
// worker, the call is queued to the main thread's event loop and the worker blocks on a
// future: the main thread must not be waiting for this worker meanwhile.
void RunAndWait(const std::function<void()>& fn);

// Queues fn to run on the main thread's event loop and returns at once. Without an
// application object nothing is queued and false is returned.
bool Post(std::function<void()> fn);

}  // namespace MainThread
