#pragma once
// Which applications open a file, and opening files with one of them: the open-with submenus
// (one OpenAppMenuItem per application common to the files' kinds) and the chooser for files
// the viewers do not show themselves.
//
// An application is the path of its desktop entry (DesktopApp); application paths compare as
// normalised absolute paths, byte for byte. The file's type comes from the MIME database, its
// applications from the desktop's associations (mimeapps.list and the entries' MIME types);
// every call asks again, nothing is cached. Files are started by the entry's Exec rules as an
// argument list, detached; never through a shell.
//
// Main thread only.
#include <QString>
#include <filesystem>
#include <functional>
#include <vector>

class FList;
class QMenu;
class QWidget;

namespace OpenApp {

using Path = std::filesystem::path;

// The applications of a file: the default first (listed once), then the others by display name
// (case-insensitive code-point order). Empty for nil, a missing file or one no application
// opens. Each name read is timed under the profiler label "DispName".
std::vector<Path> AppsForFolderItem(const Path& item);

// Whether the application is among the file's applications. False when either is nil.
bool IsOpenable(const Path& item, const Path& app);

// The entries of first (its own entries, order and repeats) whose path occurs in second; nil
// entries of both are dropped.
std::vector<Path> FolderItemArrayAnd(const std::vector<Path>& first, const std::vector<Path>& second);

// Fills the menu with one entry per application that every kind (name extension, compared
// without regard to case) among the existing files has in common, asking once per extension,
// in the order the extensions are first seen. The first entry carries the default mark when it
// is the first kind's default, followed by a separator when more entries follow. Every entry
// gets all the files passed, missing ones included. With clearFirst the menu is emptied first
// (entries the menu owns are deleted).
void SetAppOpenMenuItem(QMenu* menu, const std::vector<Path>& files, bool clearFirst);

// Lets the user choose among the first file's applications and opens with the choice those
// files it can open. False when the list is empty or the launch failed (logged under
// "OpenApp", and the reason in whyNot when given); True otherwise, also when the user cancels
// or nothing can be opened.
bool OpenFileWithPrompt(const FList& files, QWidget* parent, QString* whyNot = nullptr);

// Opens the files with the application (argument list, detached). A failure is logged under
// "OpenApp" with the reason (also given in whyNot) and gives False.
bool OpenWith(const Path& app, const std::vector<Path>& files, QString* whyNot = nullptr);

// The chooser OpenFileWithPrompt shows: (applications, parent window) -> the chosen application
// or nil. nullptr restores the dialog (WinOpenerSelecter).
using ChooserFunction = std::function<Path(const std::vector<Path>& apps, QWidget* parent)>;
void SetChooserFunction(ChooserFunction chooser);

// Test seams; nullptr restores the desktop's. The look-up answers a file's default application
// and all of its applications (the default among them); the launcher starts an application with
// files and returns False with the reason when it cannot.
struct Associations {
  Path defaultApp;
  std::vector<Path> all;
};
using AppLookup = std::function<Associations(const Path& item)>;
void SetAppLookupForTest(AppLookup lookup);
using Launcher = std::function<bool(const Path& app, const std::vector<Path>& files, QString& error)>;
void SetLauncherForTest(Launcher launcher);

}  // namespace OpenApp
