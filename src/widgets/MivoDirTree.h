#pragma once
// The folder browser's directory tree: one root row per mounted volume, folders (optionally
// files) listed when a row expands and again after the folder changed. Reports the folder node
// of the selected row through Change and can reveal and select a folder (SetFolderItem).
// Rows on volumes that may not answer show what their volume last told (VolumeFacts); the tree
// looks again when a late answer comes. Main thread only.
#include "widgets/MivoFolderTreeListItem.h"
#include "widgets/MivoTreeList.h"

#include "osbridge/VolumeFacts.h"

#include <filesystem>
#include <functional>
#include <vector>

class MivoDirTree : public MivoTreeList {
 public:
  explicit MivoDirTree(QWidget* parent = nullptr);

  // The selected row's folder node, or none; not raised for a drag passing over the rows.
  std::function<void(MivoFolderTreeListItem::Ptr node)> Change;
  std::function<void()> Open;

  // Adds one root row per mounted volume; rows already present stay.
  void Init(bool listFiles);
  // The folder of the selected row; empty when none is selected or the row holds no folder.
  std::filesystem::path GetFolderItem() const;
  // Expands every folder between f's volume and f and selects f's row. Never throws; an empty
  // path changes nothing.
  void SetFolderItem(const std::filesystem::path& f);

  bool IsEventImplemented(const QString& name) const override;

  // The mounted volumes; tests install their own list, nullptr restores the real one.
  using VolumeSource = std::function<std::vector<std::filesystem::path>()>;
  static void SetVolumeSource(VolumeSource source);

 protected:
  void RaiseChange() override;
  void RaiseOpen() override;

 private:
  MivoFolderTreeListItem::Ptr FolderNodeForRow(int64_t row) const;

  VolumeFacts::Listener answers_;
};
