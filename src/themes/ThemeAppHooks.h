#pragma once
// What the theme manager and the theme menu need of the application shell, as replaceable
// hooks: the shell installs its own repaint and registers its View > Theme item at start-up.
// Main thread only.
#include <functional>

class MITheme;

namespace App {

// Repaints every window after a theme change. The default logs and updates every top-level
// widget; the shell replaces it with its own.
void RefreshAll();
// Installs the repaint; an empty function restores the default.
void SetRefreshAll(std::function<void()> refresh);

// The menu bar's View > Theme item; null until the shell registers one (the item is not
// owned here: the shell's menu bar owns it).
MITheme* ViewTheme();
void SetViewTheme(MITheme* item);

}  // namespace App
