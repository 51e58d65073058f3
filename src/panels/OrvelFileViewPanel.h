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
// opens its members and Event_Close when it closes.
#include "core/Coordinates.h"
#include "fileops/OrvelFileViewSettings.h"
#include "panels/GridPage.h"
#include "panels/GridRect.h"
#include "panels/OrvelPanelBase.h"
#include "widgets/DefaultKeyAccepter.h"

#include <QRegion>

#include <functional>
#include <memory>
#include <vector>

class ClickInfo;
class OrvelStyleGraphics;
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
  // A pending spring-open of a folder during a drag; stopped when the folder is released.
  std::shared_ptr<TaskWaitRun> MouseSpringWaiter;

 protected:
  // Releases the pictures of every item outside the page.
  void FolderReleased() override;
  void FolderChanged() override;
  void Close() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Paint(QPainter& g, const QRegion& region);
  void PaintHeadLine(QPainter& g, const QString& text, int64_t x);
  void PaintBand(QPainter& g);
  double Ratio() const;

  std::shared_ptr<OrvelStyleGraphics> SG;
  bool opened_ = false;
};
