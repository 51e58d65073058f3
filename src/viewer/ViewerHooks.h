#pragma once
// Slots through which the viewer reaches code of higher subsystems, each with a stated default.
// The folder browser sets them at start-up. Main thread.
#include <functional>

class ViewerBaseWindow;

namespace ViewerHooks {

// Makes a viewer's window (top-level, deleted on close). Default: a plain ViewerBaseWindow.
using WindowFactory = std::function<ViewerBaseWindow*()>;
// Null restores the default.
void SetWindowFactory(WindowFactory factory);
ViewerBaseWindow* NewViewerWindow();

}  // namespace ViewerHooks
