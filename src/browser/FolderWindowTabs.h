#pragma once
// The tabs part of the folder window: the tab bar MTabbar, a view of the viewer's tab table.
// Its events become table or viewer operations followed by a redraw; the tab step of the status
// pass (MUpdateTab) brings the bar back in line with the table. The window makes it, calls
// Create at the bar's place in the members' order, and runs its step in the pass.
//
// Main thread only. The bar is a child of the content area (deleted with the window); this part
// is owned by the window and holds it by reference.
#include <QPointer>
#include <Qt>

#include <cstdint>
#include <memory>

class FolderViewerTabBar;
class MivoTabBar;
class MivoTabItem;
class QMimeData;
class QWidget;
class ViewerInterface;
class ViewerWindowStatus;
class WinTabFolderView;

class FolderWindowTabs {
 public:
  explicit FolderWindowTabs(WinTabFolderView& window) : window_(window) {}

  // Makes the bar in content (hidden until the first pass places it).
  void Create(QWidget* content);
  // Binds the bar's events to the handlers below.
  void AttachHandlers();
  // The bar; NilObjectException once it has gone.
  FolderViewerTabBar* Bar() const;

  // The tab step of the pass: the bar's count, order, targets (by identity) and selection made
  // to match the table. Reads only the table; never moves, shows or hides the bar.
  void MUpdateTab(const std::shared_ptr<ViewerWindowStatus>& status, bool tabbarChanged);

  void MTabbar_Open();
  // The "+" item appended a tab: a new tab on the home folder (the item goes again on failure).
  void MTabbar_TabAdded(const std::shared_ptr<MivoTabItem>& item);
  void MTabbar_TabChanged(const std::shared_ptr<MivoTabItem>& previous, const std::shared_ptr<MivoTabItem>& current);
  // True keeps the item: a user's close goes to the viewer, whose pass then trims the bar.
  bool MTabbar_TabRemoving(const std::shared_ptr<MivoTabItem>& item, int64_t selectedIndex);
  void MTabbar_TabRemoved(const std::shared_ptr<MivoTabItem>& item);
  void MTabbar_TabReordered(const std::shared_ptr<MivoTabItem>& item, int64_t fromIndex, int64_t toIndex);
  // Files dropped on a tab (already made current) go into the folder it shows, and are selected
  // there once it lists them.
  void MTabbar_DropObject(const QMimeData* data, int64_t index, Qt::DropAction action);
  // A dragged tab released outside this bar: its history moves to the bar's window below the
  // pointer, or to a new window when there is none.
  void MTabbar_TabTearoff(const std::shared_ptr<MivoTabItem>& item, int64_t index, MivoTabBar* toBar, int64_t toIndex);
  // Raises and activates the viewer's window (the one a torn tab went to).
  static void BringToFront(const std::shared_ptr<ViewerInterface>& viewer);

 private:
  WinTabFolderView& window_;
  QPointer<FolderViewerTabBar> tabbar_;
};
