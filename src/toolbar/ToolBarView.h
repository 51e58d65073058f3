#pragma once
// The toolbar control of a folder window. It holds no items: it is attached to the shared store
// (ToolBarDB), which lays the row out and draws it into every attached view, either straight
// into the paint event (PlotDirect) or as a prepared backdrop picture handed over with SetImg.
//
// Input: a press and a release on the same place report its target to the owner
// (ItemSelected); a press that moves far enough becomes a drag, which travels in a
// ToolBarItemWinDragging window; that window calls the DraggingItem* operations back, which
// reorder the row (with a glide), and at the release keep the place or remove it. Files dropped
// on the view join the end of the row. Resting on a place opens a balloon with its preview.
//
// The press protocol: a press that MouseDown declines is not accepted, so Qt delivers its moves
// and release elsewhere; an accepted press keeps Qt's implicit grab, so the release reaches the
// view even outside it. Pointer and buttons outside events come from InputState, times from
// Clock. Main thread only.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class BallonViewer;
class ClickInfo;
class MouseWatcher;
class OrvelFile;
class QMimeData;
class QPainter;
class ToolBarDB;
class ToolBarItemView;

class ToolBarView : public QWidget {
 public:
  using ItemPtr = std::shared_ptr<ToolBarItemView>;

  // Handlers of the view's events for its owner; an empty one does nothing.
  struct EventHandlers {
    // Once, at the first show: the owner attaches the store, sets the margins or turns
    // EnableToAppend off.
    std::function<void()> Open;
    // A place was clicked; its target (never a ".ppref" one).
    std::function<void(const std::shared_ptr<OrvelFile>& target)> ItemSelected;
    // After the row was drawn: the owner draws over it.
    std::function<void(QPainter& g)> Paint;
  };

  explicit ToolBarView(QWidget* parent = nullptr);
  ~ToolBarView() override;

  // Attaches the store (registering with it, after releasing a previous one), or with null
  // detaches the current one.
  void SetTargetDB(std::shared_ptr<ToolBarDB> store);
  std::shared_ptr<ToolBarDB> TargetDB() const { return DB; }
  // The picture shown as the backdrop; null clears it.
  void SetImg(const QImage& picture);
  const QImage& BackImg() const { return BackImg_; }
  // Every view of the store is redrawn; nothing without a store.
  void Redraw();
  // The row is laid out again and glides to its new places in this view.
  void Arrange();

  // The mouse, in view coordinates. MouseDown answers whether the view takes the press.
  bool MouseDown(int64_t x, int64_t y);
  void MouseDrag(int64_t x, int64_t y);
  void MouseUp(int64_t x, int64_t y);
  // A move with no button held.
  void MouseMove(int64_t x, int64_t y);
  void MouseEnter();
  void MouseExit();
  // Appends every local file of the drag, in its order; other items are skipped.
  void DropObject(const QMimeData* data);
  // Detaches the store.
  void Close();

  // Called by the drag window, with the pointer in view coordinates.
  void DraggingItemEnter(const ItemPtr& item);
  void DraggingItemMove(const ItemPtr& item, int64_t x, int64_t y);
  void DraggingItemExit(const ItemPtr& item);
  void DraggingItemDropIn(const ItemPtr& item, int64_t x, int64_t y);
  void DraggingItemDropOut(const ItemPtr& item);

  bool IsDragging() const { return IsDragging_; }
  const ItemPtr& FocusedItem() const { return FocusedItem_; }
  // The open preview balloon; null when none shows.
  BallonViewer* PreviewBallon() const;
  MouseWatcher* MouseStopWatcher() const { return MouseStopWatcher_.get(); }

  EventHandlers Events;
  // Accept file drops; set at the first show, before Open.
  bool EnableToAppend = false;
  std::shared_ptr<ClickInfo> DragChecker;
  // Pixels kept free before the first item and at the right end of the row.
  int64_t MarginLeft = 0;
  int64_t MarginRight = 0;
  // The store draws into the paint event instead of handing over a picture.
  bool PlotDirect = true;

 protected:
  // Raises ItemSelected with the item's target, except for ".ppref" targets.
  void SelectItem(const ItemPtr& item);

  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Accepts a drag of local files while places can be added, with the action a registration
  // takes of those the source allows; false when it refused.
  bool AnswerDrag(QDropEvent& event) const;

 private:
  void ShowBallon();
  void UpdateBallon(int64_t x, int64_t y);
  void CloseBallon();
  void CancelWatcher();

  QImage BackImg_;
  std::shared_ptr<ToolBarDB> DB;
  bool IsDragging_ = false;
  ItemPtr FocusedItem_;
  bool opened_ = false;
  std::shared_ptr<MouseWatcher> MouseStopWatcher_;
  QPointer<BallonViewer> PreviewBallon_;
  bool ShouldShowBallon = false;
  ItemPtr PreviewBallonTargetItem;
};
