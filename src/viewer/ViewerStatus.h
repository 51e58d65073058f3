#pragma once
// One entry of a folder browser tab's history: the folder the tab shows and how it shows it,
// with the tab's small icon and its thumbnail. New entries start from three shared defaults
// (thumbnail size, sort key, sort order), which travel in the window defaults dictionary.
//
// Main thread only, like the shared defaults (no locks).
#include "viewer/ItemStatus.h"

#include "core/Dictionary.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

class OrvelFile;
class OrvelFolder;

class ViewerStatus : public ItemStatus {
 public:
  // Starts from the shared defaults: no folder, grid view at position 0.
  ViewerStatus();
  // Logs "Closed" under "ViewerStatus".
  ~ViewerStatus() override;

  QString FullTypeName() const override { return QStringLiteral("ViewerStatus"); }

  // A signed dictionary of the view settings and the folder (none when there is no folder).
  QByteArray Archive() override;
  // Never throws: a failure is logged under "ViewerStatus" and the fields read before it keep
  // their new values. The stored folder is replaced by a browser-view folder of its target.
  void InitAppearance(const std::shared_ptr<ItemStatus>& previous) override;
  void InitWithArchive(const QByteArray& archive) override;
  void ToDefault() override;
  // Keeps a copy whose longer side is 256 pixels; a null picture clears it.
  void SetThumbnail(const QImage& picture) override;
  QImage GetThumbnail() override { return _Thumbnail; }
  QString GetDisplayName() override;
  QString GetDebugString() override;
  QString GetInfoText() override { return InfoText; }

  // The shared defaults as a dictionary signed "ViewerStatus:Defaults".
  static std::shared_ptr<Dictionary> GetDefaults();
  // Takes the shared defaults from such a dictionary; a null or otherwise signed one changes
  // nothing. An unreadable "DefaultIconSize" throws; unreadable sort defaults are logged.
  static void SetDefaults(const std::shared_ptr<Dictionary>& defaults);

  // A 16 x 16 picture of the item's icon on a transparent background, for a tab.
  static QImage MakeTabIcon(OrvelFile& item);

  // Read and written directly by the viewer, its commands and the folder browser window.
  int64_t IconSize = 100;
  // Position from 0 of the first item shown (single view: the item shown).
  int64_t FirstIndex = 0;
  std::shared_ptr<OrvelFolder> Folder;
  QString InfoText;
  QImage Icon;
  double ImgSizePercent = 0.0;
  bool SingleView = false;
  int64_t SortKey = 0;
  int64_t SortOrder = 0;

  inline static int64_t DefaultIconSize = 100;
  inline static int64_t DefaultSortKey = 0;
  inline static int64_t DefaultSortOrder = 0;

 private:
  QImage _Thumbnail;
};

class ViewerStatusProvider : public ItemStatusProvider {
 public:
  std::shared_ptr<ItemStatus> NewStatus() override { return std::make_shared<ViewerStatus>(); }
};
