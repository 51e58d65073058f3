#pragma once
// Waiting on the event loop for what timers and the balloons' worker deliver.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace WidgetsTest {

// Runs events until done answers true; false after timeoutMs.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done()) {
    if (elapsed.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Runs events for ms milliseconds (to show that nothing more happens).
inline void PumpFor(int ms) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace WidgetsTest
