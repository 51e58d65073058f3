#pragma once
// Connects the slideshow library to the layers below it: registers its transitions and its
// settings with the archive's class registry and installs its slideshow service. The service
// stays unavailable until the entry points that start a show and the settings dialog exist, so
// their menu items stay off. Called once at start-up (and by tests) on the main thread; calling it again
// changes nothing.
namespace SlideshowRegistration {

void Register();

}  // namespace SlideshowRegistration
