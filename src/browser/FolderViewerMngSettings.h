#pragma once
// The folder browser's start-up and quit around the viewer registry: the settings record
// "Class:FolderViewerMng", the default window state and the windows open at the last quit, all
// in the application preference store. Main thread only.
#include <functional>

namespace FolderViewerMng {

// Reads the stored settings (the start-up values where the record is missing or too new),
// empties the toolbar folder when the record is older than this version, keeps and applies the
// stored default window state, and reopens the saved windows, or (with OpenHomeWhenNoneSaved)
// one window on the home folder. A saved window that cannot be restored is closed again and
// logged.
void InitFolderViewerMng();
// False for a start that opens documents: their windows stand in for the home window.
inline bool OpenHomeWhenNoneSaved = true;

// Writes the toolbar's order (its entry files, when the store was made this run), then the
// settings record, the open windows (only while ShouldSaveViewerStates) and the default window
// state to the store, holding the viewer list's lock. A failure skips the rest and shows the
// Quit / Continue alert; what was written before stays written.
void SaveFolderViewerMng();

// Under the list's lock: empties the viewer list, drops DefaultViewerStates and runs the
// release hooks. A failure reaches the caller after the lock is left.
void TerminateFolderViewerMng();

// Runs once at the next TerminateFolderViewerMng, under the list's lock: for what higher code
// keeps for the viewers' sake (such as the toolbar database), which a new use makes again.
void AddReleaseHook(std::function<void()> hook);

// Tests: called before each store write of the save (step 0 the record, 1 the windows, 2 the
// default state); a throw there is a failure of the save. nullptr removes it.
using SaveStepHook = std::function<void(int step)>;
void SetSaveStepHook(SaveStepHook hook);

}  // namespace FolderViewerMng
