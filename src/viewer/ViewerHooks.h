#pragma once
// Slots through which the viewer reaches code of higher subsystems, each with a stated default.
// The folder browser sets them at start-up. Main thread.
#include <filesystem>
#include <functional>

class ViewerBaseWindow;

namespace ViewerHooks {

// Makes a viewer's window (top-level, deleted on close). Default: a plain ViewerBaseWindow.
using WindowFactory = std::function<ViewerBaseWindow*()>;
// Null restores the default.
void SetWindowFactory(WindowFactory factory);
ViewerBaseWindow* NewViewerWindow();

// Records a shown folder at the head of the folder history (the search's HistorySearch.Add).
// Default: nothing.
using HistoryAdd = std::function<void(const std::filesystem::path& folder)>;
// Null restores the default.
void SetHistorySearchAdd(HistoryAdd add);
void HistorySearchAdd(const std::filesystem::path& folder);

}  // namespace ViewerHooks
