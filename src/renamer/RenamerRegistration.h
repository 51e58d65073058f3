#pragma once
// Connects the batch renamer to the layers below it: installs its renamer service (a new job on
// the chosen files with its file list window, and the start-up and quit steps of the script
// library). Called once at start-up (and by tests) on the main thread.
namespace RenamerRegistration {

void Register();

}  // namespace RenamerRegistration
