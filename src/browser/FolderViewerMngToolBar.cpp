/*
 * Keeps the one toolbar store in a function-local static: the first ToolBarDB call makes,
 * registers and seeds it, later calls return it, and a release hook drops it at the quit.
 */
#include "browser/FolderViewerMngToolBar.h"

#include "browser/FolderViewerMngSettings.h"

#include "files/SpFolders.h"
#include "toolbar/ToolBarDB.h"

#include <QFile>
#include <QStandardPaths>

#include <filesystem>

namespace {

std::shared_ptr<::ToolBarDB>& ToolBarStore() {
  static std::shared_ptr<::ToolBarDB> store;
  return store;
}

std::filesystem::path StandardFolder(QStandardPaths::StandardLocation location) {
  const QString path = QStandardPaths::writableLocation(location);
  // Passes the file system's own byte encoding, not the QString's UTF-16.
  return path.isEmpty() ? std::filesystem::path() : std::filesystem::path(QFile::encodeName(path).toStdString());
}

void SeedPlaces(::ToolBarDB& store) {
  const std::filesystem::path home = StandardFolder(QStandardPaths::HomeLocation);
  store.CreateItem(home);
  store.CreateItem(StandardFolder(QStandardPaths::DesktopLocation));
  store.CreateItem(StandardFolder(QStandardPaths::PicturesLocation));
  // CreateItem leaves out a place that does not exist: Downloads only when it is there.
  if (!home.empty()) store.CreateItem(home / "Downloads");
}

}  // namespace

std::shared_ptr<::ToolBarDB> FolderViewerMng::ToolBarDB() {
  std::shared_ptr<::ToolBarDB>& store = ToolBarStore();
  if (store) return store;
  store = std::make_shared<::ToolBarDB>(SpFolders::ToolBar(), QStringLiteral("app.folderView.tool"));
  // Registered only when a store is made, so there is one hook per store; after it has run, the
  // next call makes a new store with a new hook.
  AddReleaseHook([] { ToolBarStore().reset(); });
  if (store->Count() == 0) SeedPlaces(*store);
  return store;
}

void FolderViewerMng::SaveToolBarOrder() {
  // Asks ToolBarStore, not ToolBarDB, which would make and seed a store just to save it.
  if (const std::shared_ptr<::ToolBarDB>& store = ToolBarStore()) store->SaveOrder();
}
