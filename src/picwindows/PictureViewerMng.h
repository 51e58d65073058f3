#pragma once
// The register of the picture viewers and their shared services: the list of open viewers
// under a re-entrant lock, the one background task manager on which the viewers' picture edits
// run, and the reading of a picture file for a viewer tab with the reader that the settings
// choose.
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <memory>

class PictureViewerInterface;
class PictureViewerStatus;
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

// The picture of a file. With ShouldUseDefaultOpenAsPicture the framework's reader
// (transparency kept), otherwise the reader that draws the picture onto opaque white. Null for
// a missing, refused (beyond the 1 GiB decoding cap) or unreadable file, and for a file type
// that no installed reader knows; never throws (a failure is logged under "PictureViewerMng").
// Any thread.
QImage OpenPicture(const std::filesystem::path& item);

// The task manager of the viewers' picture edits: one worker at priority 5, shown in the task
// viewer; made by the first call. Any thread.
std::shared_ptr<TaskMng> Background();
void PostTask(const std::shared_ptr<Task>& task);

}  // namespace PictureViewerMng
