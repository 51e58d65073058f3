#pragma once
// Lists a folder again on the background worker after a change on disk, keeping the file
// objects of the paths still present, and hands the new contents to the folder on the main
// thread through "SetNewContentsToOrvelFolder". An item the folder took in while the listing ran
// (an entry that followed its file to a new name) keeps its place at its path, with its selection
// and focus. It holds the folder weakly: a folder closed meanwhile simply ends it, and a task
// cancelled before its result lands never replaces the contents.
//
// Threads: made and landed on the main thread, run on the worker. The worker's temporary
// strong reference to the folder is released on the main thread, so a folder is never
// destroyed on the worker. The contents copied at the start are read by the worker and then by
// the landing; the new contents are written by the worker before the hand-over and read on the
// main thread after it.
#include "core/CallbackTarget.h"
#include "files/OrvelFolder.h"
#include "tasks/Task.h"

#include <memory>

class OrvelFolderLoader;

class TReloadOrvelFolder : public Task, public CallbackTarget {
 public:
  // Copies the folder's contents, so it must be made on the main thread.
  TReloadOrvelFolder(const std::shared_ptr<OrvelFolder>& folder, std::shared_ptr<OrvelFolderLoader> loader);

  QString FullTypeName() const override { return QStringLiteral("TReloadOrvelFolder"); }
  const MethodTable& CallbackMethods() const override;

  // Main thread: gives the new contents to the folder (sorted) when it is still open and the
  // task was not cancelled meanwhile. Called by name from the hand-over.
  void SetNewContentsToOrvelFolder();

 protected:
  void Open() override;
  Variant RunTask(const Variant& param) override;

 private:
  std::weak_ptr<OrvelFolder> paramFolder_;
  std::shared_ptr<OrvelFolderLoader> paramLoader_;
  OrvelFolder::FileList startedFrom_;                      // the contents when the task was made
  std::shared_ptr<OrvelFolder::FileList> folderContents_;  // the new contents
};
