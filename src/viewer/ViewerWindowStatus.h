#pragma once
// The state of one folder browser window: its frame on the screen, which bars are shown, the
// sidebar and preview box sizes, and its tabs (an ItemStatusTable of ViewerStatus entries).
// It computes the layout rectangles, writes and restores the window archive (kept inside the
// visible screens), and keeps the shared defaults of new windows.
//
// Main thread only, like the shared defaults (no locks).
#include "viewer/ItemStatusTable.h"
#include "viewer/ViewerStatus.h"
#include "viewer/WindowFrame.h"

#include "core/Coordinates.h"
#include "core/Dictionary.h"

#include <cstdint>
#include <memory>

class OrvelFolder;

class ViewerWindowStatus : public Object, public Archivable {
 public:
  // One tab with one new entry; 70 % x 80 % of the primary screen's available area, not placed
  // (left and top -1), bars and sidebar from the shared defaults.
  ViewerWindowStatus();
  // Logs "Closed" under "ViewerWindowStatus".
  ~ViewerWindowStatus() override;

  QString FullTypeName() const override { return QStringLiteral("ViewerWindowStatus"); }

  // The frame as the shared value, and the layout of a folder window computed from it. The
  // container is in screen coordinates, the others relative to the content area.
  WindowFrame Frame() const;
  WindowFrameRects Layout() const { return Frame().LayOut(WindowFrameKind::Folder()); }
  Coordinates::sRect GetContainerRect() const { return Layout().Container; }
  Coordinates::sRect GetToolbarRect() const { return Layout().Toolbar; }
  Coordinates::sRect GetSidebarRect() const { return Layout().Sidebar; }
  Coordinates::sRect GetPanelRect() const { return Layout().Panel; }
  Coordinates::sRect GetTabbarRect() const { return Layout().Tabbar; }
  Coordinates::sRect GetScrollYRect() const { return Layout().ScrollY; }

  std::shared_ptr<ItemStatusTable> StatusTable() const { return _StatusTable; }
  // The current tab's current entry; null without one; TypeMismatchException for an entry of
  // another class.
  std::shared_ptr<ViewerStatus> GetStatus() const;
  // The current entry's folder; an empty folder (never null) when there is none.
  std::shared_ptr<OrvelFolder> GetFolder() const;

  // ArchiveAsDict(true) as archive bytes.
  QByteArray Archive() override;
  // TypeMismatchException for "" or another class's archive; bytes that are no dictionary
  // change nothing.
  void InitWithArchive(const QByteArray& archive) override;
  // The signed archive dictionary; with includeTable the tabs' archive under "StatusTable".
  std::shared_ptr<Dictionary> ArchiveAsDict(bool includeTable);
  // Restores what the dictionary holds (reading stops at the first missing key), keeps the
  // window on a screen, and adopts the stored tabs when they restore to at least one tab.
  // Null does nothing.
  void InitWithArchiveDict(const std::shared_ptr<Dictionary>& archive);

  // Copies this window's sizes and bars (not its position) into the shared defaults; with
  // includeTab also makes the current entry the tab defaults.
  void ToDefault(bool includeTab);
  // Replaces the tabs by one fresh tab.
  void ClearTable();

  // The shared defaults signed "ViewerWindowStatus:Defaults"; with includeTab the tab defaults
  // nested under "ViewerStatus".
  static std::shared_ptr<Dictionary> GetDefaults(bool includeTab);
  // Takes the shared defaults from such a dictionary; a null or otherwise signed one changes
  // nothing. The nested tab defaults apply even when a window default is missing.
  static void SetDefaults(const std::shared_ptr<Dictionary>& defaults);

  // Written directly by the window and its commands.
  int64_t ContainerLeft = -1;
  int64_t ContainerTop = -1;
  int64_t ContainerWidth = 980;
  int64_t ContainerHeight = 720;
  bool ToolbarVisible = true;
  bool TabbarVisible = true;
  bool SidebarVisible = true;
  int64_t SidebarWidth = 240;
  bool Closed = false;
  int64_t PreviewboxSize = 250;

  inline static int64_t DefaultContainerWidth = 980;
  inline static int64_t DefaultContainerHeight = 720;
  inline static int64_t DefaultPreviwboxSize = 250;
  inline static bool DefaultSidebarVisible = true;
  inline static int64_t DefaultSidebarWidth = 240;
  inline static bool DefaultTabbarVisible = true;
  inline static bool DefaultToolbarVisible = true;

 private:
  // Keeps the frame inside the primary screen's available area, and on some screen at all.
  void ClampToScreens();
  static std::shared_ptr<ItemStatusTable> NewTable();

  std::shared_ptr<ItemStatusTable> _StatusTable;
};
