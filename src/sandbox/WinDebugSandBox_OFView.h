#pragma once
// A placeholder for a test of the file view: an "Open" button, a blank canvas that stretches
// with the window and a resolution field that starts at "72". Nothing reads the field, the
// button does nothing and the canvas draws nothing of its own. Main thread only.
#include "sandbox/SandboxWindow.h"

class WinDebugSandBox_OFView : public SandboxWindow {
  Q_OBJECT
 public:
  WinDebugSandBox_OFView();

  static WinDebugSandBox_OFView* Instance() { return SandboxInstance<WinDebugSandBox_OFView>(); }
};
