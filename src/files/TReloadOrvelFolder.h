#pragma once
// Lists a folder again on the background worker after a change on disk, keeping the file
// objects of the paths still present, and hands the new contents to the folder on the main
// thread. It holds the folder weakly: a folder closed meanwhile simply ends it, and a task
// cancelled before it hands back its result never replaces the contents.
#include "files/OrvelFolder.h"
#include "tasks/Task.h"

#include <memory>

class OrvelFolderLoader;

class TReloadOrvelFolder : public Task {
 public:
  // Copies the folder's contents, so it must be made on the main thread.
  TReloadOrvelFolder(const std::shared_ptr<OrvelFolder>& folder, std::shared_ptr<OrvelFolderLoader> loader);

  QString FullTypeName() const override { return QStringLiteral("TReloadOrvelFolder"); }

 protected:
  void Open() override;
  Variant RunTask(const Variant& param) override;

 private:
  std::weak_ptr<OrvelFolder> folder_;
  std::shared_ptr<OrvelFolderLoader> loader_;
  OrvelFolder::FileList oldItems_;
};
