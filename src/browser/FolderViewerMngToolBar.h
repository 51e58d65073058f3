#pragma once
// The folder browser's one toolbar store, shared by the toolbar of every folder window.
// Main thread only; takes no lock.
#include <memory>

class ToolBarDB;

namespace FolderViewerMng {

// The store on the toolbar folder (SpFolders::ToolBar) with the style "app.folderView.tool",
// made by the first call and kept until TerminateFolderViewerMng drops it. A store made empty
// is seeded once with the home folder, the Desktop and Pictures folders and "Downloads" in the
// home folder (the places that do not exist are left out); a later call never seeds again,
// even when the user has removed every place.
std::shared_ptr<::ToolBarDB> ToolBarDB();
// Writes the store's order (ToolBarDB::SaveOrder) when the store was made; makes none.
void SaveToolBarOrder();

}  // namespace FolderViewerMng
