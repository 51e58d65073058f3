#pragma once
// Connects the viewer framework to the layers below that cannot include it: opening an item by
// its kind behind the folder model's OrvelViewersMng::OpenFolderItem, and the open-with
// entries' unhandled commands to the menus' dispatch by name. Called once at start-up
// (and by tests) on the main thread; calling it again changes nothing.
namespace ViewerRegistration {

void Register();

}  // namespace ViewerRegistration
