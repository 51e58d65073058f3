#pragma once
// A task the user waits on (a Save As, a paste written to a file): it runs on a task manager's
// worker, with that manager's progress window, while the main thread waits in a local event
// loop for its finish, so that the windows keep repainting and the progress window's stop
// button works. The caller goes on with the task's outcome, as after a modal dialog.
//
// While it waits, input that would start other work is held back from every window but the
// progress window (clicks, keys, shortcuts, the window manager's close button): the work the
// user waits on still holds what it writes. Escape asks the task to cancel, which a task that
// has committed its run (Task::CommitRun: its write has begun) refuses; a cancel taken ends the
// wait at once, though the worker may come back later (held by a volume that does not answer),
// its run then writing nothing. A quit of the application
// ends the wait early: the task is cancelled, or, when committed, waited for to its end within
// the grace a begun write has at the quit (TaskMng::kBegunWriteGraceMicros).
//
// Main thread only. Never calls processEvents: the loop ends on the task's finish callback, or
// once a cancel was taken.
#include <memory>

class Task;
class TaskMng;

namespace WaitedTask {

// Posts task to manager (the task's finish callback is replaced) and waits until it finished.
// True when it finished; false when the wait was ended without (the user cancelled, or the
// application quitting), the task then cancelled, or a begun write left to the manager's own end
// past its grace.
bool PostAndWait(const std::shared_ptr<TaskMng>& manager, const std::shared_ptr<Task>& task);

}  // namespace WaitedTask
