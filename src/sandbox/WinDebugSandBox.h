#pragma once
// The developer sandbox's launcher: a fixed window with one button per developer test window
// (opened by class name through SandboxRegistration; a button whose class is not registered is
// disabled) and a few one-press probes: the profiling stopwatch, the count of live model
// objects, a key-code probe and quick starts of the picture viewer, the slideshow and the icon
// maker's window. It keeps no state and no reference to what it opens; each press runs on the
// main thread and shows its result in a message box or in LbKey.
//
// Shown by the application's "OptionOpenSandbox" command (SandboxRegistration). Main thread only.
#include "sandbox/SandboxWindow.h"

#include <QString>

#include <vector>

class WinDebugSandBox : public SandboxWindow {
  Q_OBJECT
 public:
  WinDebugSandBox();

  // The open launcher, else a new one.
  static WinDebugSandBox* Instance() { return SandboxInstance<WinDebugSandBox>(); }

  // Which button opens which test window class.
  struct TestWindowButton {
    const char* button;
    const char* className;
  };
  static const std::vector<TestWindowButton>& TestWindowButtons();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BevelButton10_Action();
  void BevelButton11_Action();
  void PushButton1_Action();
  void BevelButton15_Action();
  void BevelButton17_Action();
  void BevelButton24_Action();
  void BevelButton25_Action();
  // Shows the key's code in LbKey; false, so the field then takes the key as usual.
  bool TextField1_KeyDown(const QString& key);
};
