#pragma once
// Where the program keeps its settings: $XDG_CONFIG_HOME/com.vantelo.orvel5 (by default
// ~/.config/com.vantelo.orvel5), private to the user. Main thread only.
#include <filesystem>

namespace SettingsPlaces {

// The settings folder, made (0700, with any missing parents) when missing. Throws
// NilObjectException when there is no such folder to be had.
std::filesystem::path AppPrefFolder();

// "orvel5.pref" in the settings folder, whether or not the file exists yet. Throws
// NilObjectException as AppPrefFolder does.
std::filesystem::path AppPrefFile();

}  // namespace SettingsPlaces
