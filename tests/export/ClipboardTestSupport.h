#pragma once
// What the clipboard tests share: pictures to put on the in-process clipboard, a picture edit
// that runs a given function, and waiting for a job. Main thread.
#include "support/TestSupport.h"

#include "picedit/NOTAttachParam.h"
#include "tasks/PicEditTask.h"
#include "tasks/Task.h"
#include "tasks/TaskMng.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>

namespace ExportTest {

// Four coloured quadrants: any turn or mirror changes it.
inline QImage Quadrants(int w, int h) {
  QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
  QPainter g(&picture);
  g.fillRect(0, 0, w / 2, h / 2, Qt::red);
  g.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
  g.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
  g.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::yellow);
  return picture;
}

inline QClipboard* Clipboard() { return QGuiApplication::clipboard(); }

inline QImage ClipboardImage() { return Clipboard()->image().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

// An edit that runs run on the worker; made without NOTAttachParam, as the edits that change
// their input in place. settings answers the setting dialog (none: no dialog).
class ScriptedEdit : public PicEditTask {
 public:
  std::function<QImage(const QImage&)> run;
  std::function<bool(const QImage&)> settings;
  // Sets the progress as the edit's own steps do.
  void StepTo(int percent) { Step(percent); }

 protected:
  QImage RunTask(const QImage& picture) override { return run ? run(picture) : picture; }
  bool SettingRequested(const QImage& picture) override { return settings && settings(picture); }
};

// The same edit carrying the mark of edits that leave their input untouched.
class ScriptedNewPictureEdit : public ScriptedEdit, public NOTAttachParam {};

// Runs task on a manager of its own and waits until it has finished (its worker's clipboard
// calls are served meanwhile).
inline bool RunOnWorker(const std::shared_ptr<Task>& task) {
  auto manager = std::make_shared<TaskMng>(1, 5);
  manager->AddTask(task);
  return TestSupport::PumpUntil([&] { return task->IsFinished() && !manager->IsRunning(); });
}

}  // namespace ExportTest
