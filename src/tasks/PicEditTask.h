#pragma once
// The base of every picture edit (reflect, turn, rotate, resize, colour, filters). An edit is a
// task: it receives a picture from the task before it, edits it and passes the result on. Its
// parameters belong to the task and travel in its archive, so a copy (Task::Copy) is the same
// edit. Edits that need settings show a dialog for them before they are used.
#include "tasks/Task.h"

#include <QImage>

class PicEditTask : public Task {
 public:
  QString FullTypeName() const override { return QStringLiteral("PicEditTask"); }

  // Shows the edit's settings dialog with picture as its preview (may be null) and keeps the
  // confirmed settings in the task. True when the user confirmed; false when cancelled or when
  // the edit has no settings dialog, as here. Main thread.
  virtual bool OpenSettingWindow(const QImage& picture);
  // Lets go of the picture view the edit previewed in (and of any picture it was made with for
  // that preview): from then on a run edits only the picture it is handed, inside the edit's own
  // rectangle. A view may show another picture by the time the edit runs, or be gone. Main
  // thread; the base edit keeps no view, so this does nothing.
  virtual void DropEditor() {}

 protected:
  PicEditTask() = default;
};
