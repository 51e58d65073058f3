#pragma once
// The register of the picture viewers and their shared services: the list of open viewers
// under a re-entrant lock, the one background task manager on which the viewers' picture edits
// run, and the reading of a picture file for a viewer tab with the reader that the settings
// choose, at once or on the loader's worker.
#include "picwindows/ImgFileSaver.h"

#include "osbridge/PictureForm.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <vector>

class FList;
class OrvelFile;
class PictureViewerInterface;
class PictureViewerStatus;
class QWidget;
class Task;
class TaskMng;

namespace PictureViewerMng {

// Takes the register's lock (re-entrant: the holder may take it again); a lock held by another
// thread is waited for with the rows "Wait for lock" and "get lock" under "PictureViewerMng".
void Signal();
// Gives the lock back once.
void Release();

// Appends the viewer unless it is registered already (identity); the register holds it
// strongly until UnRegistViewer. Null changes nothing. Any thread.
void RegistViewer(const std::shared_ptr<PictureViewerInterface>& viewer);
// Removes the viewer; an unregistered one or null changes nothing.
void UnRegistViewer(const std::shared_ptr<PictureViewerInterface>& viewer);
int64_t CountViewer();
// The viewer at that position (from 0, in order of registration); null outside the list.
std::shared_ptr<PictureViewerInterface> GetViewerAtIndex(int64_t index);

// The viewer one of whose tabs has the state as its current entry (identity; older and newer
// entries of a tab's history do not count); the last match wins. Null for null or when no tab
// shows it. Any thread (an edit task's landing looks its viewer up this way).
std::shared_ptr<PictureViewerInterface> GetViewerFromStatus(
    const std::shared_ptr<PictureViewerStatus>& status);

// Closes every viewer from the last registered to the first, each with Close(confirm); stops
// at the first viewer that refuses and answers false (quitting is then cancelled). The
// function for the application's quit step. Main thread.
bool CloseAllViewers(bool confirm);

// The picture of a file, its transparency kept (it is edited and written): with
// ShouldUseDefaultOpenAsPicture the framework's reader, otherwise the program's own. Null for
// a missing, refused (beyond the 1 GiB decoding cap) or unreadable file, and for a file type
// that no installed reader knows; never throws (a failure is logged under "PictureViewerMng").
// A picture that shows only what a damaged file has sets damage, when given, to the decoder's
// reason (OSLib). form, when given, gets the form of the file (PictureForm), read with the
// picture, which a save over the file keeps. Any thread.
QImage OpenPicture(const std::filesystem::path& item, QString* damage = nullptr, PictureForm* form = nullptr);

// A decode on the loader's worker: the future of its picture, and stop, for a caller that no
// longer needs it (any thread): the decode ends at its next row (DecodeStop), its future gets a
// null picture and landed does not run.
struct Decoding {
  std::shared_future<QImage> picture;
  std::function<void()> stop;
};
// OpenPicture on the loader's worker (never behind the edits, which may wait for the picture):
// the future gets the picture, then landed runs on the main thread. A picture still waited for
// when the program quits never comes: the quit stops its decode. Main thread.
// damage and form, when given, are set before landed runs.
Decoding OpenPictureLater(const std::filesystem::path& item, std::function<void()> landed,
                          std::shared_ptr<QString> damage = nullptr, std::shared_ptr<PictureForm> form = nullptr);
// The same for any decode, in the order asked for; decode must not throw. Main thread.
Decoding DecodeLater(std::function<QImage()> decode, std::function<void()> landed);
// The task manager of those decodes: one worker, not shown in the task viewer; made by the
// first call. Any thread.
std::shared_ptr<TaskMng> Loader();

// The task manager of the viewers' picture edits: one worker at priority 5, shown in the task
// viewer; made by the first call. Any thread.
std::shared_ptr<TaskMng> Background();
void PostTask(const std::shared_ptr<Task>& task);

// ---- Where pictures open, finding viewers, saving ----

// The viewer one of whose tabs shows the existing file item as its current entry (paths compare
// exactly: "a.jpg" and "A.jpg" are two files); the last match wins. Null for none or nil; a
// failure is logged ("Fail to get viewer for file=" + the path in shell form) and gives null.
std::shared_ptr<PictureViewerInterface> GetViewerFromFile(const std::filesystem::path& item);
// The viewer whose window is that very window; the last match wins. Null for none or null.
std::shared_ptr<PictureViewerInterface> GetViewerFromWindow(const QWidget* window);
// The viewer of the frontmost window that belongs to one (WindowOrder); null for none. Main
// thread.
std::shared_ptr<PictureViewerInterface> GetFrontViewer();

// Shows the file: selects the tab that already shows it and brings its window to the front;
// else, with ShouldUseTab, a new last tab of the front viewer while it has fewer than
// MaxTabCountPerWindow tabs (its Show follows from the event loop); else a new viewer. A file
// that holds no picture it could open gets no tab: the user is told (OrvelViewersMng::
// TellCannotOpen) and null comes back; so does one whose data fails to decode (CloseUnreadable
// on the new tab). The viewer that shows it; null after a failure. Holds
// the register's lock throughout. Main thread.
std::shared_ptr<PictureViewerInterface> Open(const std::shared_ptr<OrvelFile>& file);
// A tab whose picture could not be decoded shows nothing: when entry's picture is neither there
// nor still coming, tells the user once, with the decoder's reason (OrvelViewersMng::
// TellCannotOpen), then closes the tab whose current entry it is (the last tab closes its
// viewer); true then. A picture that is there but shows only what a damaged file has keeps its tab and is
// told once as shown in part (OrvelViewersMng::TellShownInPart, the entry's DamageToTell), not
// as a failure. beforeClose, when given, runs after the telling and before the tab closes (the
// decode's landing ends its part of an open command's batch there, so that the alert shows while
// the window is still up). Main thread.
bool CloseUnreadable(const std::shared_ptr<PictureViewerStatus>& entry, const std::function<void()>& beforeClose = {});
// Opens the listed files in order on the calling thread (TOpenPictureInDefaultViewer, run at
// once), then writes the error row that names this method. Main thread.
void OpenBackground(const FList& files);

// Saves the tab's picture over its file. False without a file or picture. While an edit holds the
// picture the save waits for it (PictureViewerPictureEditor::SaveAfterEdit) and the answer is
// true; a picture held otherwise: false. The picture counts as saved once the write ended well
// (Posted: later, when its task lands; RunToEnd: before this returns). When the save could not
// start (RunToEnd: did not write) and saveAsOnFailure is set, the answer is SavePictureAs's; after
// a write that failed for lack of room, its dialog starts in a folder that can take the picture
// (the user's Pictures, else home), as after a refused folder.
bool SavePicture(const std::shared_ptr<PictureViewerStatus>& status, bool saveAsOnFailure,
                 ImgFileSaver::Timing timing = ImgFileSaver::Timing::Posted);
// Saves the tab's picture under a name the user picks (PictureOutputService::SavePictureAs),
// keeping the metadata of the tab's file as Save does; the tab then shows the new file, which
// holds the picture as shown: it counts as edited again only after the next edit. What the tab
// keeps of the new file (its form) is read by the worker that wrote it. False without an existing
// file or a picture, or when the user cancelled.
// While an edit holds the picture it waits for the edit, as SavePicture. Main thread.
bool SavePictureAs(const std::shared_ptr<PictureViewerStatus>& status);
// Closes the tab whose current entry is status through its viewer's CloseTab (the tab's closing
// question included; the last tab closes its viewer). False when no viewer shows it or the close
// was refused. Main thread.
bool CloseTabOf(const std::shared_ptr<PictureViewerStatus>& status);

// Selects the tab whose current entry is status, brings its window to the front and redraws;
// true when the tab was found. No viewer holds it: false, with the error row
// "fail for ActivateViewerForStatus: st=" + its name under "PVM". Main thread.
bool ActivateViewerForStatus(const std::shared_ptr<PictureViewerStatus>& status);
// A file renamed or moved on disk: in every viewer, every entry of every tab that has it (by its
// stored path) takes it under its new name, a picture out of memory coming back from there, and
// the viewers that had it are redrawn (the window title, the tabs, the Window menu). Main thread.
void FollowFile(const std::filesystem::path& from, const std::filesystem::path& to);
// Redraws every viewer one of whose tabs shows the file (by its stored path) as its current
// entry: a file gone from its place, which the tab then says. Main thread.
void RedrawViewersShowing(const std::filesystem::path& item);
// The stored paths of the files that the tabs' current entries show, in every viewer. Main thread.
std::vector<std::filesystem::path> ShownFiles();

// Logs "全ての一覧ビューアを強制的に再描画します" under "PictureViewersMng" and makes every viewer's
// window again, in register order, under the register's lock. Main thread.
void RefreshAllPictureViewer();

}  // namespace PictureViewerMng
