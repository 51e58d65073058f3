/*
 * Fills the custom filter menu from text files at start-up and later tells which filter an entry
 * carries. InitPicEditMng gathers and sorts the file paths, then has the shared menu model clone
 * the template item once per file. No list of entries is kept here: PictureFilterMenuFilter finds
 * an entry again through the menu model, by the template's name and an index.
 */
#include "picedit/PicEditMng.h"

#include "picedit/PicEditPrefCenter.h"
#include "picedit/PictureFilterFileMenu.h"

#include "files/SpFolders.h"
#include "widgets/MenuModel.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace PicEditMng {
namespace {

const QString kFilterItem = QStringLiteral("MPicFilterItem");

bool IsFilterFileName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return end == ".txt";
}

}  // namespace

void InitPicEditMng() {
  const fs::path library = SpFolders::AppDataFolder();
  if (library.empty()) return;
  const fs::path folder = library / "Filter";
  std::error_code error;
  if (!fs::is_directory(folder, error)) return;
  QAction* templ = MenuModel::Shared().Item(kFilterItem);
  if (!templ) return;

  std::vector<fs::path> files;
  // A folder that fails while being read ends the loop without an exception, and the names
  // gathered before that still become entries.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (IsFilterFileName(it->path().filename().string())) files.push_back(it->path());
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
  for (const fs::path& file : files) {
    auto item = std::make_unique<PictureFilterFileMenu>();
    MenuModel::Shared().InstallClone(templ, item.get());
    // The template's menu took it; without one there is nowhere to show it.
    if (!item->parent()) return;
    // The item has a parent by now, which deletes it, so the unique_ptr must let go.
    PictureFilterFileMenu* entry = item.release();
    entry->SetFolderItem(file);
  }
}

void SavePicEditMng() { PicEditPrefCenter::SavePicEditPrefCenter(); }

std::shared_ptr<PictureFilter> PictureFilterMenuFilter(int64_t index) {
  // The cast gives null for an item that is not a file entry as well as for no item.
  const auto* entry = qobject_cast<PictureFilterFileMenu*>(MenuModel::Shared().Item(kFilterItem, index));
  return entry ? entry->GetFilter() : nullptr;
}

}  // namespace PicEditMng
