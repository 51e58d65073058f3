#include "viewer/FileMenuItem.h"

#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerInterface.h"

#include "files/OrvelFolderMng.h"
#include "files/OrvelViewersMng.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"

#include <QMenu>

FileMenuItem::FileMenuItem(const std::filesystem::path& item, QObject* parent) : QAction(parent) {
  if (BasicFileInfo::IsFolderItemExist(item)) {
    item_ = item;
    setText(FileFacts::DisplayName(item));
  } else {
    setVisible(false);
  }
  EnableMenu();
  if (auto* menu = qobject_cast<QMenu*>(parent)) connect(menu, &QMenu::aboutToShow, this, &FileMenuItem::EnableMenu);
  connect(this, &QAction::triggered, this, [this] { Action(); });
}

void FileMenuItem::EnableMenu() { setEnabled(!item_.empty()); }

bool FileMenuItem::Action() {
  const std::filesystem::path item = item_;  // opening may rebuild the menu holding this entry
  if (item.empty()) return true;
  if (BasicFileInfo::IsFolderItemExist(item) && FolderViewerMng::ViewerMng_IsFolderCanOpenViewer(item)) {
    // Open answers false when Alt sent the folder to a new window: that window took it, and
    // opening it once more by kind would give a second one.
    if (const std::shared_ptr<ViewerInterface> front = FolderViewerMng::GetFrontViewer()) {
      front->Open(OrvelFolderMng::NewOrvelFolderForMainView(item));
      return true;
    }
  }
  OrvelViewersMng::OpenFolderItem(item);
  return true;
}
