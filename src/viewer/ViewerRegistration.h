#pragma once
// Connects the viewer framework to the layers below that cannot include it: opening an item by
// its kind behind the folder model's OrvelViewersMng::OpenFolderItem (OpenFolderItemService),
// and the open-with entries' unhandled commands to the menus' dispatch by name
// (CommandFallbackService); the save step of picture jobs (SavePictureStep) registered by its
// archived name "TSavePicture" for task archives. Main thread only.
#include "core/ServiceSlot.h"

namespace ViewerRegistration {

// Installs the viewer's services until the scope ends (tests).
[[nodiscard]] ServiceScope InstallServices();
// Everything above, the services for the run (start-up); calling it again changes nothing.
void Register();

}  // namespace ViewerRegistration
