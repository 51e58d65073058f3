#pragma once
// Fixtures shared by the core tests: the system-log capture, and a way to let the main
// thread's queued calls run.
#include "core/ErrMng.h"
#include "support/SyslogCapture.h"

#include <QCoreApplication>

namespace CoreTest {

// Runs the main thread's queued calls (log drains, handed-over dialogs).
inline void RunQueuedCalls() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

}  // namespace CoreTest
