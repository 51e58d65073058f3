#pragma once
// Opens a list of picture files one by one in the picture viewers (PictureViewerMng::Open),
// with the progress and state text of a task. It runs once, at once, on the main thread (Run),
// without running the event loop meanwhile: what arrives while it opens (a later start's
// documents) waits until the list is open, and a picture it cannot open is told with the
// caller's other failures (OpenFailures). It is never posted, archived or copied. A list with
// no file cancels the task at its start. A cancel stops the run before the next file.
#include "files/FList.h"
#include "tasks/Task.h"

#include <QImage>

#include <atomic>

namespace PictureViewerMng {

class TOpenPictureInDefaultViewer : public Task {
 public:
  explicit TOpenPictureInDefaultViewer(FList files) : ParamFL(std::move(files)) {}

  QString FullTypeName() const override { return QStringLiteral("PictureViewerMng.TOpenPictureInDefaultViewer"); }
  // The 32-pixel icon of the file being opened.
  QImage GetIcon() override { return FIcon; }

  FList ParamFL;
  QImage FIcon;
  std::atomic<bool> IsTRaskCanceled{false};

 protected:
  void Open() override;
  Variant RunTask(const Variant& param) override;
  void TaskCanceled() override { IsTRaskCanceled = true; }
};

}  // namespace PictureViewerMng
