#pragma once
// The quick preview of the selected item: one QuickPreviewWindow at a time, shown by the
// viewers' quick preview command and closed at quit. The preview is a window of this process:
// nothing is run in a shell and no other process is signalled.
//
// Main thread only.
#include <filesystem>

class QuickPreviewWindow;

namespace OrvelQuickLookMng {

// Shows the preview of an existing item, replacing one that is shown. The nil item closes the
// preview; a missing item does nothing.
void Show(const std::filesystem::path& item);
// Whether a preview window is open (it closes by itself when the user closes it).
bool IsShown();
// Closes the preview when shown.
void Hide();
// The quit step: closes the preview.
void TerminateOrvelQuickLookMng();

// The window shown, null when none (tests).
QuickPreviewWindow* Window();

}  // namespace OrvelQuickLookMng
