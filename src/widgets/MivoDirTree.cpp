/*
 * Maps between tree rows and folder paths on the mounted volumes. FolderNodeForRow yields a row's
 * folder node, or none when the row holds another kind of item; RaiseChange and GetFolderItem
 * build on it for the selected row. SetFolderItem works the other way, from a path down through
 * the rows. The volume list comes from one replaceable source shared by the whole program.
 */
#include "widgets/MivoDirTree.h"

#include "osbridge/VolumeMng.h"

namespace {
MivoDirTree::VolumeSource& Volumes() {
  static MivoDirTree::VolumeSource source;
  return source;
}

std::vector<std::filesystem::path> MountedVolumes() {
  return Volumes() ? Volumes()() : VolumeMng::Volumes();
}

std::filesystem::path Normal(const std::filesystem::path& p) {
  std::filesystem::path n = std::filesystem::absolute(p).lexically_normal();
  // lexically_normal keeps a trailing separator, so "/mnt/usb/" would not equal a row's
  // "/mnt/usb"; "/" itself has no relative part and stays as it is.
  if (n.has_relative_path() && !n.has_filename()) n = n.parent_path();  // drop a trailing "/"
  return n;
}
}  // namespace

MivoDirTree::MivoDirTree(QWidget* parent)
    : MivoTreeList(parent), answers_([this] {
        UpdateList();
        viewport()->update();
      }) {}

void MivoDirTree::SetVolumeSource(VolumeSource source) { Volumes() = std::move(source); }

bool MivoDirTree::IsEventImplemented(const QString& name) const {
  if (name == QLatin1String("Change")) return bool(Change);
  if (name == QLatin1String("Open")) return bool(Open);
  return MivoTreeList::IsEventImplemented(name);
}

void MivoDirTree::RaiseOpen() {
  if (Open) Open();
}

MivoFolderTreeListItem::Ptr MivoDirTree::FolderNodeForRow(int64_t row) const {
  return std::dynamic_pointer_cast<MivoFolderTreeListItem>(GetItemForRow(row));
}

void MivoDirTree::RaiseChange() {
  if (Change) Change(FolderNodeForRow(ListIndex()));
}

void MivoDirTree::Init(bool listFiles) {
  for (const std::filesystem::path& volume : MountedVolumes()) {
    if (volume.empty()) continue;
    auto node = std::make_shared<MivoFolderTreeListItem>(volume);
    AddItem(node);
    // ChildItems reads the flag when it lists the folder, and NewChild hands it on to the
    // children.
    node->ShouldListFile = listFiles;
  }
}

std::filesystem::path MivoDirTree::GetFolderItem() const {
  const MivoFolderTreeListItem::Ptr node = FolderNodeForRow(ListIndex());
  return node ? node->FolderItem() : std::filesystem::path();
}

void MivoDirTree::SetFolderItem(const std::filesystem::path& f) {
  if (f.empty()) return;
  try {
    const std::filesystem::path target = Normal(f);
    // The mount point of the volume that holds f: the longest volume path that contains it.
    const std::filesystem::path top = VolumeMng::RootOf(target, MountedVolumes());
    // target, its parent, ..., the volume root: taken from the back.
    std::vector<std::filesystem::path> path;
    for (std::filesystem::path p = target;; p = p.parent_path()) {
      path.push_back(p);
      if (p == top || p == p.parent_path()) break;
    }
    // For /mnt/usb/a on the volume /mnt/usb, path holds /mnt/usb/a, then /mnt/usb, so the back is
    // the row to find first.
    std::filesystem::path next = path.back();
    path.pop_back();
    for (int64_t i = 0;; ++i) {
      if (i >= RowCount()) {
        SetListIndex(-1);
        return;
      }
      const MivoFolderTreeListItem::Ptr node = FolderNodeForRow(i);
      if (node && !node->FolderItem().empty() && Normal(node->FolderItem()) == next) {
        if (path.empty()) {
          SetListIndex(i);
          return;
        }
        // The next folder's row may not exist until this one expands, so RowCount is read anew on
        // each turn and the scan goes on below row i.
        SetExpanded(i, true);
        next = path.back();
        path.pop_back();
      }
    }
  } catch (...) {
    // Rows expanded so far stay expanded.
  }
}
