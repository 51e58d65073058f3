#pragma once
// The progress window of an update check the user started: one line of text and a running
// bar. Closing it only hides it; the check goes on and its socket ends the window with the
// answer. Main thread only.
#include <QWidget>

class WinVerCheckChecking : public QWidget {
 public:
  WinVerCheckChecking();
};
