#pragma once
// Keeps every picture viewer tab on its file, the tabs behind the front one and those of other
// windows as much as the one on show, whoever renamed, moved or removed the file (a command of
// this program, the renamer, another program). The file of each tab's current entry is watched
// on disk under its own bytes (a name need not be valid UTF-8); when one leaves its name, it is
// looked for by its identity (an alias string taken as the watch began: in its folder, then
// nearby), and every tab that has it takes it under its new name (PictureViewerMng::FollowFile).
// A file found nowhere, or only in a trash, stays under its old name in its tabs, which then say
// that it is not found: their windows are redrawn.
//
// The watch lives from the first Watch until the application ends. Main thread only.
#include <filesystem>

namespace PictureViewerFileWatch {

// Watches the files of every registered viewer's tabs as they stand now, and no others. Cheap
// when nothing changed: the viewers call it at each redraw.
void Watch();

// Looks at one watched file as its change is reported: followed to its new name, or its tabs
// told that it is gone. Nothing for a file that is where it was, or that no tab shows.
void Look(const std::filesystem::path& item);

}  // namespace PictureViewerFileWatch
