#pragma once
// The two ends of a picture job that works on the system clipboard: TGetImgFromClipBoard hands
// on the picture the clipboard holds when it runs (nil when it holds none), TSetImgToClipBoard
// puts the picture it is handed on the clipboard (anything else, nil included, leaves the
// clipboard as it is) and hands on nil. Neither sets an error code, so a group goes on past them;
// when an edit between them fails, the group stops and the clipboard keeps its contents.
// "GetClipBoardImg" is invisible (not counted as a step of its group), "SetImgtoClipBoard" is
// visible. Setting a picture replaces whatever else the clipboard offered.
//
// The tasks run on a worker and hand each clipboard access (ClipboardPicture, which belongs to
// the main thread) to the main thread, waiting for it; a task that is cancelled while it waits
// (the quit, which then waits for the workers) stops waiting: Get then hands on nil. The picture
// is taken with its own values and put back with them and its colour space, unconverted
// (ClipboardPicture::Read and Replace): an edit between them changes only what it edits. An exception of the clipboard
// leaves RunTask.
#include "osbridge/ClipboardPicture.h"
#include "tasks/Task.h"

class TGetImgFromClipBoard : public Task {
 public:
  QString FullTypeName() const override { return QStringLiteral("TGetImgFromClipBoard"); }

 protected:
  void Open() override;
  Variant RunTask(const Variant& param) override;
};

class TSetImgToClipBoard : public Task {
 public:
  QString FullTypeName() const override { return QStringLiteral("TSetImgToClipBoard"); }

 protected:
  void Open() override;
  Variant RunTask(const Variant& param) override;
};
