#pragma once
// What the theme manager and the theme menu need of the application shell: the shell installs
// its repaint (WindowsRefreshService, kept for the run) and registers its View > Theme item at
// start-up; a test installs a fake repaint for its scope. Main thread only.
#include "core/ServiceSlot.h"

class MITheme;

// The repaint after a theme change (the application shell installs it).
class WindowsRefreshService : public InstallableService<WindowsRefreshService> {
 public:
  virtual ~WindowsRefreshService() = default;
  virtual bool IsAvailable() const { return false; }
  // Default: a log row and an update of every top-level widget.
  virtual void RefreshAll();
};

namespace App {

// Repaints every window after a theme change: WindowsRefreshService's in use.
void RefreshAll();

// The menu bar's View > Theme item; null until the shell registers one (the item is not
// owned here: the shell's menu bar owns it).
MITheme* ViewTheme();
void SetViewTheme(MITheme* item);

}  // namespace App
