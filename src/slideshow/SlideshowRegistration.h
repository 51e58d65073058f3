#pragma once
// Connects the slideshow library to the layers below it: registers its transitions and its
// settings with the archive's class registry and installs its slideshow service, which starts
// shows from folder windows and picture viewers and opens the default settings' dialog. Called
// once at start-up (and by tests) on the main thread; calling it again changes nothing.
namespace SlideshowRegistration {

void Register();

}  // namespace SlideshowRegistration
