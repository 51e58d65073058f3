#pragma once
// The developer window "Attr": every metadata attribute of a file the developer picks, listed
// once as rows of key and value and once as plain "key = value" lines, keyed by the attributes'
// names or, with "DispName" checked, by their display names. Each pick replaces the whole
// listing; a cancelled pick leaves it as it was. Keeps nothing between picks.
//
// Main thread only.
#include "sandbox/SandboxWindow.h"

#include "core/Variant.h"

class WinDebugSandBox_Attr : public SandboxWindow {
  Q_OBJECT
 public:
  WinDebugSandBox_Attr();

  static WinDebugSandBox_Attr* Instance() { return SandboxInstance<WinDebugSandBox_Attr>(); }

  // "Select": asks for a file and lists its attributes in LB1 and TA1.
  void PushButton1_Action();

  // How a value reads in the list and the listing: text as it is, numbers in decimal (fractions
  // kept), "True"/"False", a date as the system's short date and short time, a dictionary as
  // "(Dictionary)", an array as its items' texts one per line.
  static QString ValueText(const Variant& value);
};
