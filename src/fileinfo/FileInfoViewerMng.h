#pragma once
// The one file information window (WinInfoViewer) and the file it is to show. The folder and
// picture windows hand in their current file whenever it changes, open or not; the target is
// kept while the window is closed, so that opening it later shows the file current then. The
// window is made on demand, reopened at start when it was open at the last quit, and its
// frame text is stored here on its behalf ("FInfoViewer:Prefs"); whether it is open is stored
// under "FInfoViewer:Visible".
//
// Closed means: no window, or the window held has been closed (a QPointer cleared by its
// deletion, or a window that is closing while the application quits).
//
// Main thread only. Nothing here catches a failure of what it calls.
#include <QPointer>
#include <QString>

#include <memory>

class OrvelFile;
class WinInfoViewer;

namespace FileInfoViewerMng {

// Stores the target (FileInfoService's store), then refills an open window through the
// installed service (FInfoViewer_Refill).
void FInfoViewer_SetTarget(const std::shared_ptr<OrvelFile>& file);
// The very object last stored.
std::shared_ptr<OrvelFile> FInfoViewer_GetTarget();
// What an open window does with a new target: nothing when closed; else a log row, then the
// window shows an existing file (shown if hidden) or hides for none or a missing one.
void FInfoViewer_Refill(const std::shared_ptr<OrvelFile>& file);

// true: opens the window when closed and shows the file of the front window that describes one
// (InfoTargetIF), else the target last stored; false: closes it when open. Both store
// "FInfoViewer:Visible" and write a log row.
void FInfoViewer_SetVisible(bool show);
// Open, shown or hidden.
bool FInfoViewer_GetVisible();

// Makes the window (hidden, framed by the stored frame text) unless one is open.
void FInfoViewer_OpenNewViewer();
// Closes an open window (it writes its comment and frame as it goes) and forgets it.
void FinfoViewer_CloseViewer();
// Stores the window's frame text as it stands.
void FInfoViewer_SavePrefs(const QString& text);
bool IsViewerClosed();

// The start-up step: makes the window (hidden) when "FInfoViewer:Visible" reads as true.
void InitFInfoViewer();

// The window held, null when none (tests and the screenshot).
QPointer<WinInfoViewer> Window();

}  // namespace FileInfoViewerMng
