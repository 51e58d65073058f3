#pragma once
// The 24 menu commands that the application answers itself, whatever window is in front (also
// with no window open), and the application's view of the front window. The menu dispatch asks
// the application last, so a handler's result decides nothing; each keeps the result the
// command has always given. Every handler reads what it needs at the moment it runs.
//
// Windows and dialogs of libraries built after this one (preferences, clipboard, slideshow
// settings, page setup, update check, comment dialog, developer windows, go-to-folder dialog,
// picture viewers) are reached through their services (app/AppServices.h, viewer/
// ViewerServices.h); a command of a service is available only while the service is, so the
// enabling pass disables it and the dispatch passes it by.
//
// Main thread only.
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>

class FList;
class QWidget;

namespace AppMenuHandlers {

// Puts the 24 handlers into the application's command table (OrvelApp::SetAppMenuAction),
// RefreshAll as the theme change's repaint (WindowsRefreshService) and the developer logging switch in place. Later calls put the
// same handlers again.
void Install();

// Runs one command as the dispatch would; false for a name that is not an application command
// or whose service is unavailable.
bool Run(const QString& name);

// The front document window: the first of WindowOrder::FrontToBack() when it is a plain window;
// null when a dialog or sheet is in front or no window is open. Tool windows never take part.
QWidget* GetActiveDocumentWindow();
// The items the front document window has selected, else the folder it shows (items that no
// longer exist left out); for a picture viewer the file it shows. Empty for any other window or
// none. Null after a failure, whose exception is logged under "App".
std::shared_ptr<FList> GetActiveFiles();
// Rebuilds every viewer window (the theme change): a log row, the folder browser windows, then
// the picture viewer windows, each at its place and size (a full-screen one full screen again),
// in the front-to-back order they had, the active one active again (WindowOrder::KeptOrder).
void RefreshAll();

}  // namespace AppMenuHandlers
