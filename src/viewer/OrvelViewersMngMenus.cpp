// The dynamic menus of OrvelViewersMng: Window, favourites, path and recent folders.
#include "viewer/OrvelViewersMng.h"

#include "viewer/FileMenuItem.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ItemStatusTable.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerServices.h"
#include "viewer/ViewerStatusWindowMenuItem.h"
#include "viewer/ViewerWindowStatus.h"

#include "core/ErrMng.h"
#include "files/OrvelComputerFolder.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelPickUpFolder.h"
#include "files/OrvelTrashFolder.h"
#include "files/PathIdentity.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/VolumeFacts.h"
#include "osbridge/VolumeMng.h"
#include "widgets/MenuModel.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QKeySequence>
#include <QMenu>

#include <algorithm>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace OrvelViewersMng {
namespace {

// Deletes the entries of menu from position from to the end.
void RemoveEntriesFrom(QMenu* menu, qsizetype from) {
  const QList<QAction*> entries = menu->actions();
  for (qsizetype i = entries.size() - 1; i >= from; --i) {
    menu->removeAction(entries[i]);
    delete entries[i];
  }
}

// A caption-only entry: visible, never enabled by the enabling pass.
void AppendHeading(QMenu* menu, const QString& caption) {
  auto* heading = new QAction(caption, menu);
  MenuModel::SetAutoEnable(heading, false);
  heading->setEnabled(false);
  menu->addAction(heading);
}

// One entry per tab of each table: 4 spaces + the tab's current entry's name.
void AppendTabEntries(QMenu* menu, const std::shared_ptr<ItemStatusTable>& table) {
  if (!table) return;
  for (int64_t i = 0; i < table->StackCount(); ++i) {  // the count is read again for each tab
    const std::shared_ptr<ItemStatusStack> stack = table->GetAt(i);
    const std::shared_ptr<ItemStatus> status = stack ? stack->CrStatus() : nullptr;
    if (!status) continue;
    auto* entry = new ViewerStatusWindowMenuItem(status, menu);
    entry->setText(QStringLiteral("    ") + entry->text());
    menu->addAction(entry);
  }
}

FileMenuItem* AppendFileEntry(QMenu* menu, const fs::path& item, const QString& indent) {
  auto* entry = new FileMenuItem(item, menu);
  entry->setText(indent + entry->text());
  menu->addAction(entry);
  return entry;
}

// Whether a folder is listed beside an item: a folder (a link to one counts), visible, its
// name not beginning with ".".
// A folder on a volume that may not answer is asked through VolumeFacts: until it answers, a
// volume is listed as the folder it almost always is.
bool IsListedBeside(const fs::path& item) {
  const std::string name = item.filename().native();
  if (!name.empty() && name[0] == '.') return false;
  const std::optional<VolumeFacts::Facts> facts = VolumeFacts::Stat(item);
  return FileFacts::IsVisible(item) && (facts ? facts->IsFolder() : true);
}

// The sub-folders of folder that are listed beside an item, in name-byte order; on a volume
// that may not answer, those it told last (none before its first answer).
std::vector<fs::path> VisibleSubFolders(const fs::path& folder) {
  const auto look = [folder] {
    std::vector<fs::path> children;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      if (IsListedBeside(it->path())) children.push_back(it->path());
    std::sort(children.begin(), children.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
    return children;
  };
  return VolumeFacts::Ask<std::vector<fs::path>>(folder, "sub-folders listed beside", look)
      .value_or(std::vector<fs::path>());
}

// A link is listed as its target (browsing follows links); a loop or a dangling link is left out.
fs::path ListedItem(const fs::path& child) {
  if (!FileFacts::IsAlias(child)) return child;
  const auto look = [child] {
    std::error_code error;
    const fs::path target = fs::canonical(child, error);
    return error ? fs::path() : target;
  };
  return VolumeFacts::Ask<fs::path>(child, "listed target", look).value_or(fs::path());
}

void AppendFoldersBeside(QMenu* menu, const std::vector<fs::path>& folders, const fs::path& item) {
  AppendHeading(menu, MC::FoldersInSamePath());
  const std::string itemName = item.filename().native();
  for (const fs::path& child : folders) {
    const fs::path listed = ListedItem(child);
    if (listed.empty()) continue;
    FileMenuItem* entry = AppendFileEntry(menu, listed, QStringLiteral("    "));
    // Names compare exactly: "pictures" beside "Pictures" is another folder.
    if (child.filename().native() == itemName) {
      entry->setCheckable(true);
      entry->setChecked(true);
    }
  }
}

fs::path Normal(const fs::path& item) {
  fs::path normal = fs::absolute(item).lexically_normal();
  if (normal.has_relative_path() && !normal.has_filename()) normal = normal.parent_path();
  return normal;
}

// The path menu of an item that is neither the computer nor the trash.
void BuildPlaces(QMenu* menu, const fs::path& item) {
  const fs::path target = Normal(item);
  const fs::path root = VolumeMng::RootOf(target, VolumeMng::Volumes());
  std::vector<fs::path> parents;  // the item's parent first, the volume root last
  if (!root.empty() && target != root) {
    for (fs::path p = target.parent_path();; p = p.parent_path()) {
      parents.push_back(p);
      if (p == root || p == p.parent_path()) break;
    }
  }
  AppendFileEntry(menu, FolderViewerMng::ViewerMng_Computerfolder(), QString())
      ->setText(QString(6, QLatin1Char(' ')) + MC::Computer());
  QString indent(7, QLatin1Char(' '));
  FileMenuItem* last = nullptr;
  for (auto it = parents.rbegin(); it != parents.rend(); ++it) {
    indent += QStringLiteral("   ");
    last = AppendFileEntry(menu, *it, indent);
  }
  if (!last) return;  // a volume root: nothing above it, nothing beside it
  last->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_AsciiCircum));
  AppendFoldersBeside(menu, VisibleSubFolders(parents.front()), target);
}

// The path menu of the trash: the trash, the computer above it, the volumes beside it.
void BuildTrashPlaces(QMenu* menu, const std::shared_ptr<OrvelFolder>& trash, const fs::path& item) {
  AppendFileEntry(menu, trash->TrueFolderItem(), QString())->setText(QStringLiteral("    ") + trash->DisplayName());
  const auto computer = MakeFile<OrvelComputerFolder>();
  auto* top = new FileMenuItem(computer->TrueFolderItem(), menu);
  top->setText(QString(6, QLatin1Char(' ')) + computer->DisplayName());
  top->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_AsciiCircum));
  menu->insertAction(menu->actions().value(0), top);
  std::vector<fs::path> volumes;
  for (const fs::path& volume : VolumeMng::Volumes())
    if (IsListedBeside(volume)) volumes.push_back(volume);
  AppendFoldersBeside(menu, volumes, item);
}

}  // namespace

void CreateWindowMenu() {
  QMenu* menu = MenuModel::Shared().Submenu(QStringLiteral("WindowMenu"));
  if (!menu) return;
  RemoveEntriesFrom(menu, 2);

  const int64_t folderWindows = FolderViewerMng::ViewerMng_CountViewer();
  if (folderWindows != 0) AppendHeading(menu, MC::Folder());
  for (int64_t j = 0; j < folderWindows; ++j) {
    const std::shared_ptr<ViewerInterface> viewer = FolderViewerMng::ViewerMng_GetViewerAtIndex(j);
    const std::shared_ptr<ViewerWindowStatus> status = viewer ? viewer->Status() : nullptr;
    if (status) AppendTabEntries(menu, status->StatusTable());
  }

  const std::vector<std::shared_ptr<ItemStatusTable>> pictureWindows =
      PictureWindowsService::Get()->PictureViewerTables();
  if (!pictureWindows.empty()) AppendHeading(menu, MC::Img());
  for (const std::shared_ptr<ItemStatusTable>& table : pictureWindows) AppendTabEntries(menu, table);
}

void CreateFavoriteMenu() {
  QMenu* menu = MenuModel::Shared().Submenu(QStringLiteral("ViewFavorite"));
  if (!menu) return;
  try {
    const std::shared_ptr<OrvelPickUpFolder> favorites = SpFolders::Favorite();
    const fs::path file = favorites ? favorites->TrueFolderItem() : fs::path();
    if (file.empty()) return;
    const std::optional<FileFacts::FileTime> changed = FileFacts::ModificationDate(file);
    if (!changed) return;
    const double seconds = std::chrono::duration<double>(changed->time_since_epoch()).count();
    if (seconds <= LastFavoriteUpdate) return;

    // The menu bar's separator and "open the favourites" entry stay at the end.
    const QList<QAction*> entries = menu->actions();
    for (qsizetype i = entries.size() - 3; i >= 0; --i) {
      menu->removeAction(entries[i]);
      delete entries[i];
    }
    for (int64_t i = 1; i <= favorites->Count(); ++i) {
      const std::shared_ptr<OrvelFile> entry = favorites->GetContentsAtNum(i);
      if (!entry || !entry->Exists()) continue;
      menu->insertAction(menu->actions().value(0), new FileMenuItem(entry->FolderItem(), menu));
    }
    // Stored only now: a rebuild that failed half-way is done again at the next call.
    LastFavoriteUpdate = seconds;
  } catch (...) {
    ErrMng::LogError(QStringLiteral("OVM"), ErrMng::ExceptionText(std::current_exception()));
  }
}

void CreateDirMenu(const fs::path& item) {
  QMenu* menu = MenuModel::Shared().Submenu(QStringLiteral("ViewPlace"));
  if (!menu) return;
  if (!item.empty() && !LastDir.empty() && PathIdentity::Same(item, LastDir)) return;
  LastDir = item;
  RemoveEntriesFrom(menu, 0);
  if (!BasicFileInfo::IsFolderItemExist(item)) {
    LastDir.clear();
    return;
  }
  AppendHeading(menu, MC::Path());
  const std::optional<VolumeFacts::Facts> followed = FileFacts::IsAlias(item) ? VolumeFacts::Stat(item) : std::nullopt;
  if (FileFacts::IsDirectory(item) || (followed && followed->IsFolder())) {
    const std::shared_ptr<OrvelFolder> folder = OrvelFolderMng::NewOrvelFolder(item, nullptr);
    if (std::dynamic_pointer_cast<OrvelComputerFolder>(folder)) {
      AppendFileEntry(menu, folder->TrueFolderItem(), QString())->setText(QStringLiteral("    ") + folder->DisplayName());
      return;
    }
    if (std::dynamic_pointer_cast<OrvelTrashFolder>(folder)) {
      BuildTrashPlaces(menu, folder, item);
      return;
    }
  }
  BuildPlaces(menu, item);
}

void CreateRecentMenu() {
  QMenu* menu = MenuModel::Shared().Submenu(QStringLiteral("ViewRecentFolder"));
  if (!menu) return;
  if (MaxRecentMenuCount == 0) MaxRecentMenuCount = 15;
  const int64_t count = std::min(MaxRecentMenuCount, SearchService::Get()->HistoryCount());
  RemoveEntriesFrom(menu, 0);
  const fs::path executableFolder(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
  for (int64_t i = 0; i < count; ++i) {
    const fs::path entry = SearchService::Get()->HistoryPathAtIndex(i);
    if (!BasicFileInfo::IsFolderItemExist(entry)) continue;
    const fs::path parent = Normal(entry).parent_path();
    if (parent.empty() || parent == Normal(entry) || PathIdentity::Same(parent, executableFolder)) continue;
    AppendFileEntry(menu, entry, QString());
  }
}

}  // namespace OrvelViewersMng
