#pragma once
// The state of one picture viewer window: its frame, the side bar, and its tabs (an
// ItemStatusTable of PictureViewerStatus entries), with the layout rectangles of its areas and
// its archive. The bars' visibility and the tab size are not the window's own: they read and
// write the shared picture viewer settings, so a change shows in every picture window at its
// next layout. Every change of the window's size is also written to the settings as the size of
// the next new window.
//
// Main thread only; no locks.
#include "picwindows/PictureViewerStatus.h"
#include "viewer/ItemStatusTable.h"
#include "viewer/WindowFrame.h"

#include "core/Coordinates.h"
#include "core/Dictionary.h"

#include <cstdint>
#include <memory>

class OrvelFile;

class PictureWindowStatus : public Object, public Archivable {
 public:
  // One tab with one entry without a file; the size of the settings' default window, at least
  // 300 x 400 (written back to the settings).
  PictureWindowStatus();
  // Logs "Closed" under "PictureViewerWindowStatus".
  ~PictureWindowStatus() override;

  QString FullTypeName() const override { return QStringLiteral("PictureWindowStatus"); }

  // The frame as the shared value: the tab bar shows when the settings show it, except for a
  // single tab when they hide it then.
  WindowFrame Frame() const;
  // Layout: the container in screen coordinates, the others in the window's content. Computed
  // afresh on every call. An area that does not show is (0, 0, 0, 0) or has no width.
  WindowFrameRects Layout() const { return Frame().LayOut(WindowFrameKind::Picture(IsTabSizeLarge())); }
  Coordinates::sRect GetContainerRect() const { return Layout().Container; }
  Coordinates::sRect GetToolbarRect() const { return Layout().Toolbar; }
  Coordinates::sRect GetTabbarRect() const { return Layout().Tabbar; }
  Coordinates::sRect GetSidebarRect() const { return Layout().Sidebar; }
  Coordinates::sRect GetPanelRect() const { return Layout().Panel; }
  Coordinates::sRect GetScrollYRect() const { return Layout().ScrollY; }

  std::shared_ptr<ItemStatusTable> StatusTable() const { return _StatusTable; }
  // The current tab's current entry; null without one; TypeMismatchException for an entry of
  // another class.
  std::shared_ptr<PictureViewerStatus> GetStatus() const;
  // The current entry's file; a file item without target (never null) when there is none.
  std::shared_ptr<OrvelFile> GetFile() const;

  // ArchiveAsDict(true) as archive bytes.
  QByteArray Archive() override;
  // TypeMismatchException, with nothing changed, for another class's archive; bytes that are
  // no dictionary change nothing.
  void InitWithArchive(const QByteArray& archive) override;
  // The signed dictionary of the frame and bars; with withTable the tabs under "StatusTable".
  std::shared_ptr<Dictionary> ArchiveAsDict(bool withTable);
  // Takes the frame and bars the dictionary holds (a missing key keeps the current value; a
  // value that does not convert ends that part), then the tabs of its "StatusTable", which
  // replace the current ones only when they restore to at least one tab. Never throws; null
  // changes nothing.
  void InitWithArchiveDict(const std::shared_ptr<Dictionary>& archive);

  // Makes this window's size the default size of new windows; withEntry also asks the current
  // entry (which keeps no defaults).
  void ToDefault(bool withEntry);
  // Replaces the tabs by one tab with one entry without a file, dropping the old entries with
  // their pictures.
  void ClearTable();

  // Over the shared settings.
  bool IsTabSizeLarge() const;
  void SetIsTabSizeLarge(bool large);
  bool GuideVisible() const;
  void SetGuideVisible(bool visible);
  bool TabBarVisible() const;
  void SetTabBarVisible(bool visible);
  bool ToolBarVisible() const;
  void SetToolBarVisible(bool visible);
  // The content's size; setting it also sets the settings' default window size.
  int64_t ContainerWidth() const { return _ContainerWidth; }
  void SetContainerWidth(int64_t width);
  int64_t ContainerHeight() const { return _ContainerHeight; }
  void SetContainerHeight(int64_t height);

  // -1: not placed yet.
  int64_t ContainerLeft = -1;
  int64_t ContainerTop = -1;
  bool SidebarVisible = false;
  int64_t SidebarWidth = 200;
  // Not archived; kept for the window.
  bool Closed = false;

 private:
  static std::shared_ptr<ItemStatusTable> NewTable();

  int64_t _ContainerWidth = 800;
  int64_t _ContainerHeight = 600;
  std::shared_ptr<ItemStatusTable> _StatusTable;
};
