#pragma once
// Where the program keeps its settings: $XDG_CONFIG_HOME/com.vantelo.orvel5 (by default
// ~/.config/com.vantelo.orvel5), private to the user. When that folder cannot be made, the
// settings go to "orvel5tmpSettings" in the program's private temporary folder, which no other
// user can make or link first. Main thread only (the last resort shows an alert).
#include <filesystem>
#include <vector>

namespace SettingsPlaces {

// The settings folder, made (0700, with any missing parents) when missing; else the fallback
// folder, made 0700; no message for the fallback. When neither can be had, shows the Quit /
// Continue alert with MC::Msg_SpFolder_FailToSave and, after Continue, gives nil (empty).
// Worked out afresh at every call.
std::filesystem::path AppPrefFolder();

// Where the settings folder is or would be: the XDG folder, then the fallback. Neither is made
// (the private temporary folder that holds the fallback may be) and nothing is shown.
std::vector<std::filesystem::path> Places();

// "orvel5.pref" in the settings folder, whether or not the file exists yet. Throws
// NilObjectException when AppPrefFolder gives nil.
std::filesystem::path AppPrefFile();

}  // namespace SettingsPlaces
