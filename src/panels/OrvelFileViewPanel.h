#pragma once
// The thumbnail grid: the folder window's main panel in grid mode. It shows one page of equal
// cells, cell k holding item FirstNum + k, and a dark head line naming the sort key and the
// page's first and last values when the folder exceeds a page. The page never scrolls by
// pixels: the window moves it by setting FirstNum to the first item of another row.
//
// Painting draws what the items hold (a preview, else the icon) and never makes a preview;
// the viewer's loader makes them and asks for a one-cell repaint (RequestRedrawAtNum). The
// previews held are kept within the program's PreviewLedger budget.
//
// Main thread only. Owned by its window (Qt parent); the window runs Event_Open once when it
// opens its members and Event_Close when it closes. The panel as a drop target (drop targets,
// spring-loaded folders, what a drop moves or saves) lives in OrvelFileViewPanelDrop.cpp.
#include "core/Coordinates.h"
#include "fileops/OrvelFileViewSettings.h"
#include "panels/GridPage.h"
#include "panels/GridRect.h"
#include "panels/OrvelPanelBase.h"
#include "widgets/DefaultKeyAccepter.h"

#include <QRegion>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ClickInfo;
class OFList;
class OrvelFile;
class OrvelStyleGraphics;
class PanelNameEditorChecker;
class QDrag;
class QDropEvent;
class QMimeData;
class QTimer;
class TaskWaitRun;

class OrvelFileViewPanel : public OrvelPanelBase, public DefaultKeyAccepter {
 public:
  explicit OrvelFileViewPanel(QWidget* parent = nullptr);
  ~OrvelFileViewPanel() override;

  // Sets the picture size; nothing is repainted (the window calls Redraw). A smaller size
  // also releases held previews longer than twice the new size in pixels, the page's
  // included: a preview at least as large as asked for is kept by the loader, so the cells
  // would otherwise scale large previews down at every paint. Those cells show their icon
  // until the loader has made the smaller preview.
  void ChangeSize(int64_t size) override;
  int64_t GetImgSize() override { return ViewSettings.ImgSize(); }
  int64_t GetXCount() override { return Page().XCount(); }
  int64_t GetYCount() override { return Page().YCount(); }
  Coordinates::sRange ViewRange() override { return Page().ViewRange(); }

  // The page as the panel's size, folder and FirstNum make it now.
  GridPage Page();
  GridRect GetGrid() { return Page().Grid(); }
  Coordinates::sRect ViewArea() { return GetGrid().ContentRect(); }
  // Scroll positions are item numbers.
  int64_t MaxScrollValue() { return Count(); }
  int64_t GetScrollPositionOfItemNum(int64_t n) { return n; }
  int64_t GetFileNumAtPoint(int64_t x, int64_t y) { return Page().FileNumAtPoint(x, y); }
  std::vector<int64_t> GetFileNumInRect(Coordinates::sRect rect) { return Page().FileNumInRect(rect); }
  // True when rect overlaps one of rects; touching is not overlapping.
  static bool IntersectsRects(const QRect& rect, const QRegion& rects);
  // The panel's background style, "app.folderView.panel".
  std::shared_ptr<OrvelStyleGraphics> StyleGraphics();
  // Repaints the cell of item n when it is on the page: its rectangle less 2 points per side,
  // so that the neighbours, which only touch it, are not drawn again. Also notes n's preview
  // with the ledger.
  void RequestRedrawAtNum(int64_t n);
  QString HeadLineText() { return Page().HeadLineText(); }
  // The window's own Select All does the work.
  bool _EditSelectAll_Action() { return false; }

  // The opening steps, once: focus, drops, then Open.
  void Event_Open();
  // Also takes drags that offer only plain text; the drop handling decides what a text does.
  void AcceptTextDrop() { acceptText_ = true; }
  bool AcceptsTextDrop() const { return acceptText_; }

  // The mouse, in panel coordinates. A press selects through the viewer (Shift toggles, empty
  // space clears), opens the selection on a double click, arms the rename watcher on a name and
  // prepares a drag out (StatesDragType 1, on an item) or a rubber band (2, elsewhere). A
  // contextual press does the selection steps only and answers false: the window's context
  // menu takes it from there. Without a viewer or a folder a press does nothing and answers
  // false.
  bool Event_MouseDown(int64_t x, int64_t y, bool contextual);
  void Event_MouseDrag(int64_t x, int64_t y);
  // Ends the gesture; never changes the selection.
  void Event_MouseUp(int64_t x, int64_t y);

  // The private flavour by which grids know the items dragged out of a grid.
  static inline const QString kGridItemsMime = QStringLiteral("application/x-orvel-orpn");
  // What a drag out of the grid carries: the files of anchor and of every other item of
  // selection, in that order, and the private "OrPn" flavour by which grids know each other.
  static std::unique_ptr<QMimeData> DragMimeData(const std::shared_ptr<OrvelFile>& anchor, const OFList& selection);
  // Runs a drag out; the default runs QDrag::exec offering copy and move, copy by default.
  using DragRunner = std::function<void(QDrag& drag)>;
  // Null restores the default.
  static void SetDragRunner(DragRunner runner);

  // Drops onto the grid; points are panel coordinates. While a drag is over the panel the
  // folder cell under the pointer is the drop target, shown by making it the only selected
  // item. A target held under a grid drag springs open in this viewer once the pointer has
  // rested on it for more than a second (whatever ShouldUseSpringFolder says); under an outside
  // drag, with that setting on, a one-second waiter opens it unless another drag-over, the
  // exit or the drop comes first. Never refuses a drag: always false.
  bool Event_DragOver(int64_t x, int64_t y, bool gridDrag);
  void Event_DragExit();
  // Moves the dropped local files into the folder cell at (x, y) when the drag made it the
  // only selected item, else into the panel's folder; action (DropActionFor) copies or moves.
  // A drop of a picture and no file saves it as a new "NewImg.png" in the viewer's folder. A
  // panel whose folder is gone takes nothing.
  void Event_DropObject(int64_t x, int64_t y, const QMimeData& data, Qt::DropAction action);
  // What a drag or drop over the panel does, of what its source allows (DropChoice): files are
  // moved or copied, registered by a pickup (a link or a copy, never a move); a picture or a
  // text is copied. IgnoreAction refuses it.
  Qt::DropAction DropActionFor(const QDropEvent& event);
  // Whether a drag over the panel came out of a grid. The default: the "OrPn" flavour holds
  // something and the drag started in this process (any program can forge the flavour). Null
  // restores the default.
  using GridDragTest = std::function<bool(const QDropEvent& event)>;
  static void SetGridDragTest(GridDragTest test);

  // Events for the owner, the window.
  std::function<void()> Open;
  // (x, y, item number or 0), raised at the end of every press; the result is ignored.
  std::function<bool(int64_t x, int64_t y, int64_t n)> MouseDown;
  std::function<bool(const QString& key)> KeyDown;

  // The one cell settings object for all cells; Width, Height, isPickup and Scale are set by
  // every paint, the picture size by ChangeSize.
  OrvelFileViewSettings ViewSettings{100, 100, 80};

  // Gesture state, set by the mouse handling. While StatesDragType is 2 (rubber band) a paint
  // draws the band from the press point to LastMousePoint, the last mouse event's position.
  std::shared_ptr<ClickInfo> MouseClickInfo;
  int64_t StatesDragType = 0;
  Coordinates::sPoint LastMousePoint;
  // A pending spring-open of a folder during an outside drag; stopped by the next drag-over,
  // the exit, the drop and when the folder is released.
  std::shared_ptr<TaskWaitRun> MouseSpringWaiter;
  // Where the grid drag last moved (Clock microseconds); 0 when no spring-open is timed.
  int64_t MouseSpringStartMS = 0;
  // The last drag-over point; unset while no drag is over the panel.
  std::optional<Coordinates::sPoint> MouseDragOverPoint;
  // Where the band was last applied; unset until the band's first move.
  std::optional<Coordinates::sPoint> MouseDragPoint;
  // The pending rename of a pressed name. Held only here: dropping it cancels the rename.
  std::unique_ptr<PanelNameEditorChecker> NameEditorLaunchWatcher;

 protected:
  // Releases the pictures of every item outside the page.
  void FolderReleased() override;
  void FolderChanged() override;
  void Close() override;
  // The keys: arrows move the focus (Shift extends, Ctrl goes back, forward, up to the parent
  // or opens the selection), paging, Return renames, Backspace goes back, Ctrl-Backspace and
  // Delete trash, the spaces toggle the quick preview. False without a viewer, a folder or a
  // key; true for any other key, whether it did anything or not.
  bool PostKey(const QString& key) override;
  void paintEvent(QPaintEvent* event) override;
  // Double clicks are told by the press record's own rule, not by Qt's interval.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // The full-width space committed by an input method is a key like the space.
  void inputMethodEvent(QInputMethodEvent* event) override;
  // Takes local files, grid items and pictures. Each move proposes a move, or a copy while Ctrl
  // is held.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Paint(QPainter& g, const QRegion& region);
  void PaintHeadLine(QPainter& g, const QString& text, int64_t x);
  void PaintBand(QPainter& g);
  double Ratio() const;
  // Sets the cell settings to the grid's cell size and this screen's scale; the hit tests
  // and the drag picture read them.
  void SyncViewSettings(const GridRect& grid);
  void DragItemsOut(int64_t x, int64_t y);
  void DragBand(int64_t x, int64_t y);
  void MoveFocus(const QString& key, int64_t focused, bool shift);
  void OpenParent();
  // Target choice and spring-loading for one drag-over notification.
  void OnDragOver(int64_t x, int64_t y, bool moved, bool gridDrag);
  // The existing folder whose cell's selectable part lies under the point; null for none.
  std::shared_ptr<OrvelFile> DropTargetAt(int64_t x, int64_t y);
  void SpringOpen(const std::shared_ptr<OrvelFile>& target);
  void StopSpringWaiter();
  // Qt reports drag moves only when the pointer moves; while a grid drag rests over the panel
  // this repeats the last drag-over every 100 ms, so that its spring-open can come.
  QTimer* DragRestTimer();

  std::shared_ptr<OrvelStyleGraphics> SG;
  bool opened_ = false;
  bool acceptText_ = false;
  // A press that started a gesture and has had no release yet.
  bool pressed_ = false;
  // The time stamp of the last press event.
  std::optional<quint64> lastPressStamp_;
  QTimer* dragRestTimer_ = nullptr;  // a child, made on first use
};
