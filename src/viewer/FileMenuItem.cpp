#include "viewer/FileMenuItem.h"

#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerInterface.h"

#include "core/Variant.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelViewersMng.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "widgets/MenuModel.h"

#include <QByteArray>
#include <QMenu>

FileMenuItem::FileMenuItem(QObject* parent) : QAction(parent) {
  if (auto* menu = qobject_cast<QMenu*>(parent)) connect(menu, &QMenu::aboutToShow, this, &FileMenuItem::EnableMenu);
  connect(this, &QAction::triggered, this, [this] { Action(); });
}

FileMenuItem::FileMenuItem(const std::filesystem::path& item, QObject* parent) : FileMenuItem(parent) {
  if (BasicFileInfo::IsFolderItemExist(item)) {
    // The path's own bytes: a name that is not valid UTF-8 survives.
    MenuModel::SetTag(this, Variant(QByteArray::fromStdString(item.native())));
    // The trash by its name, not by the name of the folder that holds it ("files").
    setText(OrvelFolderMng::IsTrash(item) ? MC::Trash() : FileFacts::DisplayName(item));
  } else {
    setVisible(false);
  }
  EnableMenu();
}

std::filesystem::path FileMenuItem::Item() const {
  const Variant tag = MenuModel::Tag(this);
  return tag.IsText() ? std::filesystem::path(tag.ToText().toStdString()) : std::filesystem::path();
}

void FileMenuItem::EnableMenu() { setEnabled(!Item().empty()); }

bool FileMenuItem::Action() {
  const std::filesystem::path item = Item();  // opening may rebuild the menu holding this entry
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
