#pragma once
// The base of every picture edit (reflect, turn, rotate, resize, colour, filters). An edit is a
// task: it receives a picture from the task before it, edits it and passes the result on. Its
// parameters belong to the task and travel in its archive (Task's ArchiveTask and
// InitTaskWithArchive; TaskParamTable writes both from a list of rows), so a copy (Task::Copy)
// is the same edit. Edits that need settings show a dialog for them before they are posted.
//
// A subclass answers the picture hooks: RunTask(const QImage&) for the edit, SettingRequested for
// its dialog. The task's own RunTask hands the hook the picture it was given (null for any other
// value) and passes the answer on, in the given picture's colour space where the hook set none;
// an exception from the hook ends the task Failed with the
// exception's message and no result, without a log row here: the code that lands the edit (a
// viewer, a batch) reads Outcome() and tells the user (JobFailures). An edit sets Outcome itself
// for the other ends (Failed with its reason). An edit given no picture ends NoInput; one given a
// picture that answers none without saying why ends Failed all the same, so that no edit is ever
// lost in silence.
//
// Threads: the settings step, the preview and the icon belong to the main thread (the preview is
// set before the task is posted); RunTask runs on the worker that runs the task. The preview sits
// behind a lock all the same, so that a task window reading the icon never meets a half-made one.
#include "core/Coordinates.h"
#include "tasks/Task.h"

#include <QImage>

#include <mutex>

class PicEditTask : public Task {
 public:
  QString FullTypeName() const override { return QStringLiteral("PicEditTask"); }

  // Shows the edit's settings dialog with picture as its preview (may be null) and keeps the
  // confirmed settings in the task: SettingRequested's answer. True when the user confirmed;
  // false when cancelled or when the edit has no settings dialog. Main thread.
  bool OpenSettingWindow(const QImage& picture);
  // Lets go of the picture view the edit previewed in (and of any picture it was made with for
  // that preview): from then on a run edits only the picture it is handed, inside the edit's own
  // rectangle. A view may show another picture by the time the edit runs, or be gone. Main
  // thread; the base edit keeps no view, so this does nothing.
  virtual void DropEditor() {}
  // The part of the picture a run edits, for an edit that works on a selection (the filter
  // engine's): a width or height below 1 means the whole picture. A repeated edit is given the
  // view's selection of the moment, as the first run was. Main thread, before posting; the base
  // edits whole pictures and ignores it.
  virtual void SetArea(const Coordinates::sRect& /*area*/) {}

  // The quarter turns, clockwise, that the edit gives a picture (a quarter turn left counts 3):
  // what tells the write of a square picture that its x and y resolution change places. Any
  // thread; the base turns nothing.
  virtual int QuarterTurns() const { return 0; }

  // What the edit is expected to produce; the icon becomes a 32 x 32 picture of it, scaled down
  // to fit and centred, never enlarged. A null picture clears both.
  void SetPreviewOfResult(const QImage& picture);
  QImage GetPreviewOfResult() const;
  // The preview's icon; without a preview, the blank icon of every task.
  QImage GetIcon() override;

 protected:
  PicEditTask() = default;

  // The edit: picture is the input (null when the task was given none); the answer is the
  // edited picture, or null for none. Runs on the worker. The base answers null.
  virtual QImage RunTask(const QImage& picture);
  // Shows the settings dialog and answers whether the user confirmed; the base has no dialog.
  virtual bool SettingRequested(const QImage& picture);
  // One step of a run: sets the progress to percent and answers whether to go on (false once
  // the task was cancelled). Virtual so that a test can watch the steps.
  virtual bool Step(int percent);
  // Whether a run answers the edited picture. A step that only writes it (a save) answers none
  // and overrides this with false.
  virtual bool GivesPicture() const { return true; }

 private:
  // The picture hook between the values of a task group: a picture in, a picture out.
  Variant RunTask(const Variant& param) final;

  mutable std::mutex previewMutex_;  // guards the two below
  QImage previewOfResult_;
  QImage icon_;
};
