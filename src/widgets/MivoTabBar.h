#pragma once
// The tab strip of the folder browser and picture viewer windows. It holds the ordered tabs
// (TabList), the items laid out after them (SysTabList: the add-tab item), the selected index
// and a separator band painted along its bottom edge with a gap under the selected tab.
//
// It lays the tabs out side by side: the selected tab keeps a full slot, the others overlap
// when space runs short, and every item whose place changed slides there with a tween. It
// paints them, answers hit tests and raises events through which its window keeps its own tab
// model in step. The bar holds no content. It lays itself out only when Paint or Arrange is
// called (never on a resize); operations that change the tabs do not repaint, their caller
// calls Paint afterwards.
//
// The opening steps (registration, first tab, add-tab item, separator, Open event, Paint) run
// at the first show, or earlier when the owner calls Open(); the factories NewTabItem,
// NewAddTabItem and NewSepBar are virtual so subclasses supply themed classes. Bars register
// themselves by tab group so that a dragged tab can find the other bars of its group.
//
// Input: a press on a tab selects it on the release, or, once the pointer has moved far enough,
// lifts the tab into a MivoTabDragging window that follows the pointer until the release. The
// close box takes its own presses; the tabs get hover notices. A foreign drag (files by
// default) that stays over the bar more than half a second selects the tab under the pointer,
// and a drop on a tab selects it and raises DropObject.
//
// Exceptions from handlers and factories reach the caller of the operation. Main thread only.
#include "core/CallbackTarget.h"
#include "core/Coordinates.h"
#include "widgets/AreaGraphics.h"
#include "widgets/ClickInfo.h"

#include <QColor>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MivoTabItem;
class MivoTabSepBar;
class MivoTweenContainer;
class QMimeData;

class MivoTabBar : public QWidget, public CallbackTarget {
  Q_OBJECT

 public:
  using ItemPtr = std::shared_ptr<MivoTabItem>;

  // Handlers of the bar's events; an empty one counts as not handled (false).
  struct EventHandlers {
    // After the item is in the list and the selection is updated.
    std::function<void(const ItemPtr& item)> TabAdded;
    // Only when the selection moved; previous is null when the old index names no tab.
    std::function<void(const ItemPtr& previous, const ItemPtr& current)> TabChanged;
    std::function<void(const ItemPtr& item)> TabRemoved;
    // True: the handler painted the background itself.
    std::function<bool(const AreaGraphics& g)> PaintBackground;
    // Before anything changes; the second argument is the selected index (not the removed
    // tab's). True keeps the tab.
    std::function<bool(const ItemPtr& item, int64_t selectedIndex)> TabRemoving;
    std::function<void()> Open;
    // action: what the drop does with the items, of what their source allows (DropChoice::ForItems);
    // the source is told it once the handler returns. A source that allows neither a copy nor
    // a move is refused.
    std::function<void(const QMimeData* data, int64_t index, Qt::DropAction action)> DropObject;
    std::function<void(const ItemPtr& item, int64_t fromIndex, int64_t toIndex)> TabReordered;
    // toBar null: torn off outside every bar of the group.
    std::function<void(const ItemPtr& item, int64_t index, MivoTabBar* toBar, int64_t toIndex)> TabTearoff;
    std::function<void(const ItemPtr& item)> TabDragStarted;
  };

  explicit MivoTabBar(QWidget* parent = nullptr);
  ~MivoTabBar() override;

  // The opening steps; only the first call does anything.
  void Open();

  // Makes a tab with NewTabItem and inserts it at index (appends when index names no tab);
  // selects it when select is true, else keeps the selected tab selected. Raises TabAdded only.
  void InsertNewTab(bool select, int64_t index);
  // Selects the tab at index clamped into the list; TabChanged when the selection moved.
  void ChangeTab(int64_t index);
  int64_t CrIndex() const { return SelectedIndex; }
  // The selected tab; null when the selected index names none.
  ItemPtr CrTab() const;
  // The tab at index; null outside the list. Only tabs, never SysTabList.
  ItemPtr GetAt(int64_t index) const;
  // A copy of the tab list.
  std::vector<ItemPtr> GetTabArr() const { return TabList; }
  // The number of tabs (SysTabList not counted).
  int64_t TabCount() const { return static_cast<int64_t>(TabList.size()); }
  // Asks TabRemoving, removes the tab, fixes the selection, raises TabRemoved. Nothing for an
  // index that names no tab or when only one tab is left.
  void RemoveTab(int64_t index);
  // Arrange, then a repaint of the whole bar.
  void Paint();
  // Lays out every item and starts the slides of those whose place changed.
  void Arrange();

  // The tab at bar x, -1 when none; the right-hand tab at a shared edge. With forInsert (the
  // insert position of a dragged tab) and this bar's selected tab not being dragged, the tab
  // after the selected one also answers over the last DefaultTabWidth pixels before its own
  // left edge.
  int64_t TabIndexAtPoint(int64_t x, bool forInsert) const;
  // Position of that very object in TabList, -1 when absent.
  int64_t IndexOf(const MivoTabItem* item) const;
  // The tab at x, else the visible item of SysTabList there, else null.
  ItemPtr TabAtPoint(int64_t x) const;
  // Index in SysTabList of the visible item at x, -1 when none.
  int64_t SysTabIndexAtPoint(int64_t x) const;
  // The bar point in the item's coordinates.
  Coordinates::sPoint toLocal(const MivoTabItem& item, int64_t x, int64_t y) const;

  virtual ItemPtr NewTabItem();
  virtual ItemPtr NewAddTabItem();
  virtual std::shared_ptr<MivoTabSepBar> NewSepBar();

  // Made on first use: 25 ms, ease-out, finished slides leave it, every tick repaints the bar.
  MivoTweenContainer& TweenContainer();

  // Moves a tab so that toIndex is its final index; the selection follows. Nothing when the
  // indexes are equal or either names no tab.
  void TabReorder(int64_t fromIndex, int64_t toIndex);
  // Raises TabTearoff unless toBar is this bar, index names no tab, or toIndex lies outside
  // 0 .. toBar's tab count. Changes nothing itself: moving the tab is the handler's work.
  void TabTearoff(int64_t index, MivoTabBar* toBar, int64_t toIndex);

  // Whether the named event (any letter case) has a handler.
  bool IsEventImplemented(const QString& name) const;

  // The open bars of the group (any letter case), in registration order.
  static std::vector<MivoTabBar*> GetInstances(const QString& group);

  // "Invalidate"(eraseBackground): the tween container's repaint request.
  const MethodTable& CallbackMethods() const override;

  // The foreign drag's rest timer (every 100 ms while a drag is inside): Qt sends drag moves only
  // on motion, so the half-second rule is re-run at the last position. The timer calls it; tests
  // call it directly.
  void DragWaitAction();

  EventHandlers Events;
  // Which dragged data the bar takes; the default takes a drag of local files.
  std::function<bool(const QMimeData* data)> AcceptsDrag;
  QColor BackgroundColor = QColor(0xEE, 0xEE, 0xEE);
  QString TabGroup;
  // Width of every tab and the slot of the selected one.
  int64_t DefaultTabWidth = 120;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  // The mouse and drag handlers, in bar coordinates. MouseDown answers whether the press lies on
  // an item (then the move and the release follow).
  bool MouseDown(int64_t x, int64_t y);
  void MouseDrag(int64_t x, int64_t y);
  void MouseUp(int64_t x, int64_t y);
  void MouseMove(int64_t x, int64_t y);
  void MouseExit();
  void DragEnter();
  void DragOver(int64_t x, int64_t y);
  void DragExit();
  // Answers whether the drop was taken (it fell on a tab).
  bool DropObject(const QMimeData* data, int64_t x, Qt::DropAction action);

  int64_t SelectedIndex = 0;
  std::vector<ItemPtr> TabList;
  std::vector<ItemPtr> SysTabList;
  std::shared_ptr<MivoTabSepBar> SepBar;
  // The item pressed or dragged (set by the mouse handling).
  ItemPtr DraggingTabItem;

  // State of the current press.
  enum DragModes : int64_t { NoPress = 0, TakenByItem = 1, ClickOrDrag = 10, TabDrag = 11 };
  int64_t DragMode = NoPress;
  // Where and when the current press began, in bar coordinates.
  std::optional<ClickInfo> DragPoint;
  // The tab that last got a hover notice, -1 for none.
  int64_t LastFocusIndex = -1;
  // Clock microseconds at which a foreign drag entered the bar; 0 while none is inside.
  double DragEnterTime = 0;

 private:
  static void RegistInstance(MivoTabBar* bar);
  static void UnRegistInstance(MivoTabBar* bar);

  // Starts item's slide to x when its place changed; answers whether it did.
  bool SlideTo(const ItemPtr& item, int64_t x, double pixelsPerMs);

  std::unique_ptr<MivoTweenContainer> twCont_;
  bool opened_ = false;
  QTimer dragWait_;
  // The foreign drag's last position over the bar.
  QPoint dragPos_;
};
