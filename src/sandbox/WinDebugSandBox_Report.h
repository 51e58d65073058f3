#pragma once
// A developer test window that sets off an exception nobody catches, so that the path of an
// unhandled exception (the system-log entry, then the error report dialog) can be tried without
// a real fault. Its one button stores past the end of a one-element array through a checked
// access, which throws OutOfBoundsException and writes nothing; the handler catches nothing.
// Main thread only.
#include "sandbox/SandboxWindow.h"

class WinDebugSandBox_Report : public SandboxWindow {
  Q_OBJECT
 public:
  WinDebugSandBox_Report();

  static WinDebugSandBox_Report* Instance() { return SandboxInstance<WinDebugSandBox_Report>(); }

  // Throws OutOfBoundsException; never returns normally.
  static void ExceptionTest();
};
