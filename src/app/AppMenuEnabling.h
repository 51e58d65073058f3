#pragma once
// The application's step of every menu enabling pass (after the items' own, before the front
// window's): enables the commands the application answers, checks the file-information item
// (FileInfoService), hides what this build never shows, hides the batch renamer for English,
// shows the developer items only while Alt is held, and has the Window, favourites and
// recent-folder menus rebuilt, and empties the open-with submenu, which only a window with files
// fills again.
// Nothing is kept between passes. A failure ends the pass at the failing step and goes on to the
// caller. Main thread.

namespace AppMenuEnabling {

// The application's pass over the shared menu model.
void EnableMenuItems();

// Makes EnableMenuItems the application's part of MenuDispatch's pass.
void Install();

}  // namespace AppMenuEnabling
