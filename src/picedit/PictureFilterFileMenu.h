#pragma once
// An entry of the custom filter menu ("MPicFilterItem") that carries the filter of one custom
// filter file: titled with the file's display name, and shown only while it holds a usable
// filter. The enabling pass disables it; the windows that offer the filter commands enable it in
// their own step. Owned by its menu. Main thread only.
#include "picedit/PictureFilter.h"
#include "widgets/PictureFilterMenu.h"

#include <filesystem>
#include <memory>

class PictureFilterFileMenu : public PictureFilterMenu {
  Q_OBJECT

 public:
  explicit PictureFilterFileMenu(QObject* parent = nullptr);

  // Disabled; visible exactly when it has a filter.
  void EnableMenu() override;

  // Reads the filter from the file's first line; a file without a usable filter leaves the entry
  // without one, hidden (a refused kernel is logged with the file and the reason).
  void SetFolderItem(const std::filesystem::path& file);
  std::shared_ptr<PictureFilter> GetFilter() const { return Filter; }

 private:
  std::shared_ptr<PictureFilter> Filter;
};
