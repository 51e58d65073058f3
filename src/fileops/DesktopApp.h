#pragma once
// One installed application, named by the path of its desktop entry (a ".desktop" file of the
// XDG applications folders), read through GIO's desktop-entry rules: its name, its icon and
// starting it with files. Nothing is cached; every call reads the entry again.
//
// Only entries inside $XDG_DATA_HOME/applications or one of $XDG_DATA_DIRS/applications count
// as applications. Any other path, a ".desktop" file in a browsed folder above all, is no
// application: it gets no name from GIO, no icon, and is never started.
//
// Main thread (icons are pixmaps); Launch returns as soon as the program has been started.
#include <QIcon>
#include <QString>
#include <filesystem>
#include <vector>

namespace DesktopApp {

// Whether the path is an existing desktop entry file inside one of the applications folders.
bool IsApplicationEntry(const std::filesystem::path& entry);

// The name the desktop shows for the application; for anything GIO cannot read as an
// application entry, the file's own display name ("" for nil).
QString DisplayName(const std::filesystem::path& entry);

// The entry's icon: the theme icon it names, or the picture file it names by absolute path.
// A null icon when the entry has none, names none that can be found, or is no application.
QIcon Icon(const std::filesystem::path& entry);

// Starts the application with the files, detached: the entry's Exec line expanded by the
// desktop-entry rules into an argument list (never a shell command). False with the reason in
// error when the path is no application entry, when its program (or the interpreter a script
// names) is missing or not executable, or when GIO cannot start it.
bool Launch(const std::filesystem::path& entry, const std::vector<std::filesystem::path>& files, QString& error);

}  // namespace DesktopApp
