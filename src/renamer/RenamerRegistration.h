#pragma once
// Connects the batch renamer to the layers below it: installs its renamer service (so far the
// start-up and quit steps of the script library). Called once at start-up (and by tests) on
// the main thread.
namespace RenamerRegistration {

void Register();

}  // namespace RenamerRegistration
