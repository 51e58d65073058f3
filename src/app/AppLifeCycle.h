#pragma once
// The program's life inside the event loop: the start-up sequence that the application's Open
// step runs (start-up options, logging switch, the components' steps in four logged stages,
// the migration after a version change, the greeting), the application's activation, the
// documents named on the command line, and the quit: asking the picture viewers, saving every
// component's settings into the preference file, stopping the services and waiting a bounded
// time for work that holds a quit-lock token, then for the workers (a write already begun until
// it ends); a worker that has not ended by then is left to the process's end.
//
// Every way of quitting (File > Quit, SIGTERM/SIGINT, the session's logout, closing the last
// viewer window) goes through App::RequestQuit(), which runs RequestQuit below once Install
// has put it there. Main thread.
#include "app/RunningInstance.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <vector>

class QWidget;

namespace AppLifeCycle {

// The Open step of a run: wires the application (Install with the arguments) and runs InitOrvel,
// which queues the opening of the documents named among the arguments, each through
// OrvelViewersMng::OpenFolderItem, ahead of its activation fallback; what none of them opens is
// told in one alert (OpenFailures), as for documents handed over later. A document that is
// certainly not there (OrvelViewersMng::WhyNotThere) is told there without reaching the opening,
// which would only have refused it: a hand-over of a hundred thousand names takes a reading of
// each folder, not a lookup of each name. With documents, a start that restores no window opens
// no home window besides theirs.
void Open(const QStringList& arguments);
// The same from the command line's own bytes (argv without the program name), so that a
// document whose name is not valid UTF-8 keeps its bytes.
void Open(const std::vector<QByteArray>& arguments);

// Wires the running application: the quit procedure, the window order, the quit signals, the
// session's logout, the application's activation, the system appearance, the quit after the
// last viewer window closes, and the display's end (where Qt would end the process with status 1,
// the settings a quit saves are saved without asking or showing anything, the workers end within
// the quit's bound, and the process ends with status 0). `arguments` are the command line without
// the program name:
// "--startup-options" and "--log" count as Space and Alt held; every other argument not
// starting with "-" is a document to open, and so is every argument after "--".
void Install(const QStringList& arguments);
// The documents among those arguments, in their order, as the paths that open.
std::vector<std::filesystem::path> Documents(const QStringList& arguments);
// The same from the command line's own bytes (argv without the program name), so that a name
// that is not valid UTF-8 keeps its bytes.
std::vector<std::filesystem::path> Documents(const std::vector<QByteArray>& arguments);

// Documents that a later start of the program handed over: opened like the command line's,
// after start-up when it has not finished yet. None brings the front window forward (a home
// window when no window shows).
void OpenHandedOver(std::vector<std::filesystem::path> documents);
// Whether a later start's documents are taken: later, once the user has answered, while the
// viewers ask whether to quit; not once a quit has been let through (the later start then runs
// on its own once this program has gone).
RunningInstance::Taking TakesHandedOver();

// The start-up sequence. An exception outside the caught component steps ends it; the closing
// part (the greeting leaves its waiting state, PrIsInited) still runs and the exception is
// thrown on. A quit chosen in the start-up options ends it at once, PrIsInited stays false.
// Last it queues the documents of the arguments, then the activation (a home window when no
// window shows).
void InitOrvel();

// Start-up has finished (normally or not); stays true for the rest of the run.
bool PrIsInited();
// The quit procedure has started.
bool PrIsQuitting();
// The application is the active one (its state changes).
bool IsActive();

// The application became active: records it, and after start-up opens a folder window on the
// home folder when no viewer and no window is there.
void Event_Activate();
void Event_Deactivate();

// A quit was asked for: true cancels it. After start-up the picture viewers close (newest
// first; one that refuses cancels the quit) and the settings are saved.
bool Event_CancelClose();
// The quit goes ahead: the quit procedure.
void Event_Close();
// The migration of settings saved by an older version (the stored version number).
void OnVersionUp(int64_t lastOpenVersion);

// The one quit procedure: CancelClose, then Close and the end of the loop with status 0.
// A request while one is being decided is ignored.
void RequestQuit();

// The start-up options window, shown modally; gives its result (0 launch, 1 reset, 2 uninstall,
// 3 debug tools, -1 quit). Tests script it; nullptr restores the real window.
using OpeningOptionDialog = std::function<int64_t()>;
void SetOpeningOptionDialog(OpeningOptionDialog dialog);

// Ends the event loop with a status. Default: QCoreApplication::exit, queued; as the display
// goes, the process's end at once. Tests record it; nullptr restores the default.
using ExitFunction = std::function<void(int status)>;
void SetExitFunction(ExitFunction exit);

// Back to the state of a new run (tests): not started, not quitting, not active, no request
// pending, no launch switches. Hooks stay.
void ResetForTesting();

}  // namespace AppLifeCycle
