#pragma once
// The rename job's finishing hook set by its file list window: each run rebuilds that window's
// list. Made once per job with MakeTask, it holds the window weakly, so a window that has gone
// makes the run do nothing. Run by the job on the main thread, inside its script assignment.
#include "tasks/Task.h"

#include <QPointer>

class RenamerUI_FileListWindow;

class TUpdateRenameFileListWindow : public Task {
 public:
  explicit TUpdateRenameFileListWindow(RenamerUI_FileListWindow* window) : ParamTarget(window) {}

  QString FullTypeName() const override { return QStringLiteral("TUpdateRenameFileListWindow"); }
  // The window refreshed; null once it has gone.
  RenamerUI_FileListWindow* Target() const { return ParamTarget; }

 protected:
  void Open() override;
  Variant RunTask(const Variant& param) override;

 private:
  QPointer<RenamerUI_FileListWindow> ParamTarget;
};
