#pragma once
// A developer window over the update check's settings: shows the interval, the ignored version
// and the last check date as they stood when the window opened (it never refreshes them),
// "SetToPref" puts the typed interval and ignored version into VerCheckMng (in memory; they are
// stored with the other settings at quit), "CheckIfNeed" runs the automatic check's due test and
// "CheckNow" starts a check that reports every outcome. The window owns nothing: a started check
// lives on by itself until its reply.
//
// Main thread only.
#include "sandbox/SandboxWindow.h"

class WinDebugSandBox_VerCheck : public SandboxWindow {
  Q_OBJECT
 public:
  WinDebugSandBox_VerCheck();

  static WinDebugSandBox_VerCheck* Instance() { return SandboxInstance<WinDebugSandBox_VerCheck>(); }

  // The last check date as STLast shows it: the system's short date, a blank and its short
  // time; "(none)" when there is no date.
  static QString LastCheckText(double secondsSince1904);

  void PushButton3_Action();  // "SetToPref"
  void PushButton2_Action();  // "CheckIfNeed"
  void PushButton1_Action();  // "CheckNow"
};
