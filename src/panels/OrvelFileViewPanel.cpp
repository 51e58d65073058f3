/*
 * Shows one page of a folder as a grid of file cells and turns mouse and key input into selecting,
 * dragging, opening and paging. Page() works the geometry out afresh from the widget's size,
 * ViewSettings and FirstNum(), and SyncViewSettings has to run before cells are drawn or hit
 * tested. A press sets StatesDragType to 1 for items or 2 for a rubber band, moves act on it, and
 * the release sets it back to 0. Painted items that hold previews are reported to the shared
 * PreviewLedger, which is then asked to trim.
 */
#include "panels/OrvelFileViewPanel.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/Numbers.h"
#include "core/PenDrawing.h"
#include "core/InputState.h"
#include "fileops/PanelNameEditorChecker.h"
#include "files/OFList.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelPickUpFolder.h"
#include "files/OrvelPickupMng.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FileUrlList.h"
#include "panels/OrvelFileViewCell.h"
#include "panels/PanelFolders.h"
#include "panels/PanelKeys.h"
#include "panels/PreviewLedger.h"
#include "tasks/TaskWaitRun.h"
#include "themes/OrvelStyleGraphics.h"
#include "viewer/PanelRequestsIF.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"
#include "widgets/ClickInfo.h"

#include <QApplication>
#include <QDrag>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cstdlib>

namespace {

const QString kPanelSender = QStringLiteral("OFVP");
// The head line: a strip this high, and black at this opacity.
constexpr int kHeadLineHeight = 18;
constexpr double kHeadLineOpacity = 0.33;
constexpr int kHeadLineTextSize = 12;
constexpr double kBandOpacity = 0.25;
// The content of the private flavour of items dragged out of a grid.
const QByteArray kGridItemsMark = QByteArrayLiteral("OrPn");
// The drag picture's rectangle is the cell shrunk by this on every side.
constexpr int64_t kDragInset = 5;

// Holds the replacement for QDrag::exec, shared by all panels. While it is empty, DragItemsOut
// runs the drag through Qt. The local static is made at the first call, so it does not depend on
// the order in which globals are set up.
OrvelFileViewPanel::DragRunner& CustomDragRunner() {
  static OrvelFileViewPanel::DragRunner runner;
  return runner;
}

using PanelFolders::IsPickup;

}  // namespace

OrvelFileViewPanel::OrvelFileViewPanel(QWidget* parent) : OrvelPanelBase(parent) {
  // Every paint fills its whole area first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without this attribute Qt delivers no input method events, and inputMethodEvent would not see
  // a committed ideographic space.
  setAttribute(Qt::WA_InputMethodEnabled);
  // The callback captures this, so the registration must not outlive the panel; the destructor
  // takes it back under the same key.
  PreviewLedger::Shared().AddPageSource(this, [this] { return Page().PageItems(); });
}

OrvelFileViewPanel::~OrvelFileViewPanel() { PreviewLedger::Shared().RemovePageSource(this); }

// Copies the folder kind, cell size and screen scale into ViewSettings, which the cell's drawing
// and hit tests read. Call it with the grid about to be used: a head line makes the cells lower,
// so settings left from another grid would put the name and picture areas elsewhere.
void OrvelFileViewPanel::SyncViewSettings(const GridRect& grid) {
  ViewSettings.isPickup = IsPickup(Folder());
  const Coordinates::sSizeDbl cell = grid.CellSize();
  // Truncated in the same way as the size in CellRect, so the settings and the cell's rectangle
  // agree.
  ViewSettings.Width = Numbers::ToInt64(cell.w);
  ViewSettings.Height = Numbers::ToInt64(cell.h);
  // The scale of the screen this panel is on, the one the loader makes previews for; the
  // main screen's would ask a window on another screen for previews that never come.
  ViewSettings.Scale = Ratio();
}

void OrvelFileViewPanel::ChangeSize(int64_t size) {
  const int64_t before = ViewSettings.ImgSize();
  ViewSettings.SetImgSize(size);
  // Read back rather than taken from the argument, so that the comparison uses the size the
  // settings really report.
  const int64_t after = ViewSettings.ImgSize();
  if (after >= before) return;
  PreviewLedger& ledger = PreviewLedger::Shared();
  // Page() already uses the new, smaller picture size here, so the items noted are those of the
  // page about to be shown.
  for (const std::shared_ptr<OrvelFile>& item : Page().PageItems()) ledger.Note(item);
  const int64_t pixels = Numbers::ToInt64(static_cast<double>(after) * Ratio());
  // The limit is twice the new picture size in pixels: 96 points at a ratio of 2 are 192 pixels,
  // so 384. The cap of 1 << 20 keeps the value within an int.
  ledger.ReleaseLongerThan(static_cast<int>(std::min<int64_t>(2 * pixels, 1 << 20)), this);
}

GridPage OrvelFileViewPanel::Page() {
  return GridPage(Folder(), width(), height(), OrvelFileView::MinWidth(ViewSettings),
                  OrvelFileView::MinHeight(ViewSettings), FirstNum());
}

// Tests the region's rectangles one by one instead of its bounding box: when two distant cells
// need a repaint, the cells between them are skipped.
bool OrvelFileViewPanel::IntersectsRects(const QRect& rect, const QRegion& rects) {
  return std::any_of(rects.begin(), rects.end(), [&](const QRect& r) { return r.intersects(rect); });
}

std::shared_ptr<OrvelStyleGraphics> OrvelFileViewPanel::StyleGraphics() {
  // The same style graphics as the cells': one per style for the run.
  if (!SG) SG = OrvelFileView::StyleGraphics(false);
  return SG;
}

void OrvelFileViewPanel::RequestRedrawAtNum(int64_t n) {
  // Comes before the page test, so an item that is not on the page is reported to the ledger as
  // well, though it needs no repaint.
  if (const std::shared_ptr<OrvelFolder>& folder = Folder()) {
    PreviewLedger& ledger = PreviewLedger::Shared();
    ledger.Note(folder->GetContentsAtNum(n));
    ledger.Trim();
  }
  const GridPage page = Page();
  const int64_t k = page.CellIndexOf(n);
  if (k < 0) return;
  // The inset of 2 points keeps the dirty area within this cell, so that Paint does not redraw
  // neighbours whose edges touch it.
  update(Coordinates::sRectToRBRect(Coordinates::sRectOffset(page.Grid().CellRect(k), -2)));
}

void OrvelFileViewPanel::Event_Open() {
  // A second call does nothing, so focus is not grabbed again and the Open callback runs once at
  // most.
  if (opened_) return;
  opened_ = true;
  setFocusPolicy(Qt::StrongFocus);
  setFocus();
  // What a drop does is the drop handling's; the panel takes files, folders and items dragged
  // out of a grid.
  setAcceptDrops(true);
  if (Open) Open();
}

void OrvelFileViewPanel::FolderReleased() {
  if (MouseSpringWaiter) MouseSpringWaiter->Stop();
  if (const std::shared_ptr<OrvelFolder>& folder = Folder()) {
    // The images of the visible page are kept and those on both sides are released. With 100 items
    // and a page of 20 starting at 21, the released ranges are 1 to 20 and 41 to 100; a side
    // without items is skipped.
    const Coordinates::sRange range = ViewRange();
    const int64_t count = folder->Count();
    if (range.start >= 2) folder->ReleaseImg(1, range.start - 1);
    if (range.start - 1 + range.length < count) folder->ReleaseImg(range.start + range.length, count);
  }
  LogMng::AddToLog(QStringLiteral("OFVPanel"), QStringLiteral("Folder Released."));
}

void OrvelFileViewPanel::FolderChanged() {
  // Lists the new folder now rather than at the first paint.
  if (const std::shared_ptr<OrvelFolder>& folder = Folder()) folder->Count();
  // The previews the old folder released go back to the system.
  PreviewLedger::Shared().Reclaim();
}

void OrvelFileViewPanel::Close() { LogMng::AddToLog(QStringLiteral("Panel"), QStringLiteral("パネルをクローズします")); }

void OrvelFileViewPanel::paintEvent(QPaintEvent* event) {
  QPainter g(this);
  // Drawing a cell can throw, and an exception must not travel through Qt's event handling. One
  // that is caught here ends the whole paint, so the cells after the failing one are not drawn
  // this time.
  try {
    Paint(g, event->region());
  } catch (const std::exception& e) {
    ErrMng::LogError(kPanelSender, QStringLiteral("Err@UpdateRedraw:") + Exceptions::Message(e));
  }
}

void OrvelFileViewPanel::Paint(QPainter& g, const QRegion& region) {
  g.setRenderHint(QPainter::Antialiasing, false);
  const GridPage page = Page();
  // Worked out once and used for both the grid and the strip; Grid() without an argument would
  // read the two items' files again.
  const QString head = page.HeadLineText();
  LogMng::AddToLog(kPanelSender, QStringLiteral("@UpdateRedraw:Redraw:start"));
  const GridRect grid = page.Grid(!head.isEmpty());
  const std::shared_ptr<OrvelFolder> folder = CrFolder();
  SyncViewSettings(grid);
  StyleGraphics()->FillRect(g, 0, 0, width(), height());

  const int64_t n = page.Count();
  if (n == 0) return;
  if (!head.isEmpty()) PaintHeadLine(g, head, grid.ContentRect().x);

  PreviewLedger& ledger = PreviewLedger::Shared();
  // Read once per paint. The flag decides only whether the list of drawn numbers is filled, so
  // relaxed ordering is enough.
  const bool logging = LogMng::LogMng_ShouldShowLog.load(std::memory_order_relaxed);
  QStringList drawn;
  // Item numbers start at 1 and this loop counts from 0: first number 21 with 12 cells runs from
  // 20 to 31, and the count cuts a last page short.
  const int64_t first = std::max<int64_t>(FirstNum() - 1, 0);
  const int64_t last = first + page.PageSize() - 1;
  for (int64_t i = first; i <= last && i < n; ++i) {
    const Coordinates::sRect r = grid.CellRect(i - first);
    // An empty region means that everything is drawn. Otherwise cells outside it are skipped
    // before their item is fetched.
    if (!region.isEmpty() && !IntersectsRects(Coordinates::sRectToRBRect(r), region)) continue;
    const std::shared_ptr<OrvelFile> item = folder->GetContentsAtNum(i + 1);
    if (!item) continue;
    OrvelFileView::PlotImgView(ViewSettings, g, *item, r.x, r.y, false);
    if (item->PreviewBytes() > 0) ledger.Note(item);
    if (logging) drawn << QString::number(i + 1);
  }
  LogMng::AddToLog(kPanelSender, QStringLiteral("Redrawed: ") + drawn.join(QStringLiteral(", ")));
  // Drawn after the cells so that the band lies over them. Both conditions matter: the release
  // drops the press record, and from then on no band is painted.
  if (MouseClickInfo && StatesDragType == 2) PaintBand(g);
  LogMng::AddToLog(kPanelSender, QStringLiteral("@UpdateRedraw:Redraw:fin"));
  // Trimming waits until the loop has noted what was just drawn, so the ledger knows of these
  // items when it chooses.
  ledger.Trim();
}

// The strip is 18 high and the grid's top padding 24 while it shows, so it stays clear of the
// cells. Save and restore matter because PlotImgView starts from the painter's current font and
// would otherwise inherit this one.
void OrvelFileViewPanel::PaintHeadLine(QPainter& g, const QString& text, int64_t x) {
  g.save();
  g.setOpacity(kHeadLineOpacity);
  g.fillRect(QRect(0, 0, width(), kHeadLineHeight), Qt::black);
  // The opacity applies to the strip alone; the text over it is drawn solid.
  g.setOpacity(1.0);
  QFont font = QApplication::font();
  font.setPixelSize(kHeadLineTextSize);
  g.setFont(font);
  g.setPen(Qt::white);
  g.drawText(QPointF(static_cast<double>(x), QFontMetricsF(font).ascent() + 3.0), text);
  g.restore();
}

void OrvelFileViewPanel::PaintBand(QPainter& g) {
  // The pointer as the last mouse event left it: a global cursor read would need a pointer
  // that every platform reports.
  const int64_t px = MouseClickInfo->X();
  const int64_t py = MouseClickInfo->Y();
  const int64_t mx = LastMousePoint.x;
  const int64_t my = LastMousePoint.y;
  // The minimum and the absolute difference allow a drag in any direction: a press at (50, 80)
  // with the pointer at (20, 100) gives a band at (20, 80), 30 wide and 20 high.
  const QRect band(static_cast<int>(std::min(px, mx)), static_cast<int>(std::min(py, my)),
                   static_cast<int>(std::abs(mx - px)), static_cast<int>(std::abs(my - py)));
  g.save();
  g.setOpacity(kBandOpacity);
  g.fillRect(band, Qt::black);
  g.restore();
  // Comes after restore, so the white frame is not thinned by the band's opacity.
  PenDrawing::DrawRect(g, band.x(), band.y(), band.width(), band.height(), {Qt::white, 1, 1});
}

double OrvelFileViewPanel::Ratio() const { return devicePixelRatioF(); }

// Selects, arms a rename or opens, then records the press for the moves that follow. The result
// tells mousePressEvent whether a gesture may follow; it is false without a viewer or folder and
// for a contextual press.
bool OrvelFileViewPanel::Event_MouseDown(int64_t x, int64_t y, bool contextual) {
  const std::shared_ptr<ViewerInterface> viewer = ViewerSelfInterface();
  const std::shared_ptr<OrvelFolder> folder = Folder();
  if (!viewer || !folder) return false;
  setFocus(Qt::MouseFocusReason);
  const GridRect grid = GetGrid();
  SyncViewSettings(grid);
  const int64_t cell = grid.IndexForPoint(x, y);
  const int64_t n = cell >= 0 ? FirstNum() + cell : 0;
  const std::shared_ptr<OrvelFile> item = cell >= 0 ? folder->GetContentsAtNum(n) : nullptr;
  bool selectable = false;
  bool onName = false;
  if (item) {
    const Coordinates::sRect r = grid.CellRect(cell);
    // The hit tests work in cell coordinates, so the cell's corner is taken off first: a press at
    // (150, 40) in a cell at (128, 6) is tested as (22, 34).
    selectable = OrvelFileView::IsPointSelectable(ViewSettings, x - r.x, y - r.y);
    onName = OrvelFileView::IsPointNameEdit(ViewSettings, x - r.x, y - r.y);
  }

  const bool shift = InputState::Current()->KeyboardModifiers().testFlag(Qt::ShiftModifier);
  bool changed = false;
  // A plain press off an item passes -1 as the number. With Shift nothing is passed, so the
  // selection stays as it is and a band can build on it.
  if (selectable)
    changed = viewer->SelectAtNum(n, shift, true);
  else if (!shift)
    changed = viewer->SelectAtNum(-1, false, true);

  // Any new press cancels a rename that is still waiting. Another is armed only by a press on the
  // name of an item that exists and is not locked; onName implies that item is set.
  NameEditorLaunchWatcher.reset();
  if (onName && item->Exists() && !FileFacts::IsLocked(item->FolderItem()))
    NameEditorLaunchWatcher = std::make_unique<PanelNameEditorChecker>(viewer, item);
  if (changed) viewer->Redraw(true);

  // Compares with the previous press, so it has to come before MouseClickInfo is replaced below.
  // Dropping the watcher makes the double click open the item without starting a rename too.
  if (MouseClickInfo && MouseClickInfo->IsDoubleClick(x, y)) {
    NameEditorLaunchWatcher.reset();
    if (PanelRequestsIF* window = PanelRequestsOf(viewer)) window->PanelRequest_Open();
  }
  MouseClickInfo = std::make_shared<ClickInfo>(x, y);
  MouseDragPoint.reset();
  // A contextual press leaves the rest to the context menu: no gesture follows it.
  StatesDragType = contextual ? 0 : (selectable ? 1 : 2);
  if (MouseDown) MouseDown(x, y, n);
  return !contextual;
}

void OrvelFileViewPanel::Event_MouseDrag(int64_t x, int64_t y) {
  // Stored before the gesture runs, because the redraw that DragBand asks for paints the band up
  // to this point.
  LastMousePoint = {x, y};
  if (StatesDragType == 1)
    DragItemsOut(x, y);
  else if (StatesDragType == 2)
    DragBand(x, y);
}

// Ends the gesture. After a band the panel is redrawn to remove it; after a press on an item the
// press record stays, so the next press can still count as a double click.
void OrvelFileViewPanel::Event_MouseUp(int64_t /*x*/, int64_t /*y*/) {
  if (StatesDragType == 2) {
    // A press right after a band is never the second half of a double click.
    MouseClickInfo.reset();
    Redraw();
  }
  MouseDragPoint.reset();
  StatesDragType = 0;
}

std::unique_ptr<QMimeData> OrvelFileViewPanel::DragMimeData(const std::shared_ptr<OrvelFile>& anchor,
                                                            const OFList& selection) {
  std::vector<std::filesystem::path> files;
  auto add = [&files](const std::shared_ptr<OrvelFile>& item) {
    if (item) files.push_back(item->FolderItem());
  };
  // The dragged item comes first, then the rest of the selection without it: anchor C with A, C
  // and D selected gives C, A, D.
  add(anchor);
  for (int64_t i = 0; i < selection.Count(); ++i) {
    const std::shared_ptr<OrvelFile> item = selection.GetFileAtIndex(i);
    if (item != anchor) add(item);
  }
  auto data = std::make_unique<QMimeData>();
  FileUrlList::Put(*data, files);
  data->setData(kGridItemsMime, kGridItemsMark);
  return data;
}

// Applies to every panel; passing an empty runner brings back QDrag::exec.
void OrvelFileViewPanel::SetDragRunner(DragRunner runner) { CustomDragRunner() = std::move(runner); }

// Starts a drag once the press record counts the move as one; until then each move returns early
// and the next one asks again.
void OrvelFileViewPanel::DragItemsOut(int64_t x, int64_t y) {
  const std::shared_ptr<OrvelFolder> folder = Folder();
  if (!folder) return;
  if (IsPickup(folder) && !OrvelPickupMng::IsEnablePickupItemDragging()) return;
  if (!MouseClickInfo || !MouseClickInfo->IsDrag(x, y)) return;
  // A press on a name armed the rename; once it has turned into a drag the editor must not open.
  NameEditorLaunchWatcher.reset();
  const std::shared_ptr<OFList> selection = folder->Selection();
  if (!selection || selection->Count() == 0) return;

  const GridRect grid = GetGrid();
  SyncViewSettings(grid);
  // Looks under the press, not under the pointer, which may have reached another cell by now.
  int64_t cell = grid.IndexForPoint(MouseClickInfo->X(), MouseClickInfo->Y());
  std::shared_ptr<OrvelFile> anchor = cell >= 0 ? folder->GetContentsAtNum(FirstNum() + cell) : nullptr;
  // Without an item under the press, the first selected one stands in. It may lie off this page,
  // where CellRect gives an empty rectangle.
  if (!anchor) {
    anchor = selection->GetFileAtIndex(0);
    cell = folder->GetItemNum(anchor) - FirstNum();
  }
  const Coordinates::sRect r = Coordinates::sRectOffset(grid.CellRect(cell), -kDragInset);

  // On the heap: Qt may delete a drag it could not start.
  QPointer<QDrag> drag = new QDrag(this);
  // QDrag takes ownership of the data, hence the release.
  drag->setMimeData(DragMimeData(anchor, *selection).release());
  const QImage picture = OrvelFileView::GetImgView(ViewSettings, anchor, false);
  if (!picture.isNull()) {
    drag->setPixmap(QPixmap::fromImage(picture));
    // The hot spot is the press relative to the inset cell: a press at (150, 40) in a cell at
    // (128, 6) gives (17, 29). It reads the press record, so it has to be set before the record is
    // dropped.
    drag->setHotSpot(QPoint(static_cast<int>(MouseClickInfo->X() - r.x), static_cast<int>(MouseClickInfo->Y() - r.y)));
  }
  // Only the press that started it drags: later moves find no press record.
  MouseClickInfo.reset();
  if (CustomDragRunner())
    CustomDragRunner()(*drag);
  else
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  // The QPointer turns null if the drag has already been deleted, so it is not deleted twice.
  if (drag) drag->deleteLater();
  // exec runs its own loop and swallows the release.
  if (pressed_) {
    // Cleared first, so that a release event that still arrives is ignored and the gesture ends
    // once.
    pressed_ = false;
    Event_MouseUp(x, y);
  }
}

void OrvelFileViewPanel::DragBand(int64_t x, int64_t y) {
  if (!MouseClickInfo) return;
  const Coordinates::sPoint press{MouseClickInfo->X(), MouseClickInfo->Y()};
  // The first move only notes the press as the band's old end; inverting starts with the next one.
  if (!MouseDragPoint) {
    MouseDragPoint = press;
    return;
  }
  if (MouseDragPoint->x == x && MouseDragPoint->y == y) return;
  // One page serves both bands, so the old and the new one are mapped with the same geometry.
  const GridPage page = Page();
  auto covered = [&](int64_t toX, int64_t toY) {
    return page.FileNumInRect(Coordinates::sRectMake(press.x, press.y, toX - press.x, toY - press.y, true));
  };
  // If the old band covered 3 and 4 and the new one covers 3, 4 and 5, the first two are inverted
  // twice and only 5 changes.
  const std::vector<int64_t> before = covered(MouseDragPoint->x, MouseDragPoint->y);
  const std::vector<int64_t> after = covered(x, y);
  MouseDragPoint = Coordinates::sPoint{x, y};
  const std::shared_ptr<OrvelFolder> folder = Folder();
  // Inverting the old band and then the new one leaves exactly the covered items inverted
  // against the selection at the band's start.
  for (const std::vector<int64_t>* numbers : {&before, &after})
    for (int64_t n : *numbers)
      if (const std::shared_ptr<OrvelFile> item = folder->GetContentsAtNum(n)) item->SetSelect(!item->IsSelected());
  Redraw();
}

void OrvelFileViewPanel::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  LastMousePoint = {p.x(), p.y()};
  const bool contextual = event->button() == Qt::RightButton;
  // Lets mouseDoubleClickEvent recognise the press it belongs to.
  lastPressStamp_ = event->timestamp();
  // Moves and releases are ignored while pressed_ is false, so a refused or contextual press
  // starts no gesture.
  pressed_ = Event_MouseDown(p.x(), p.y(), contextual);
  // A contextual press goes on to the window's context menu.
  if (!pressed_ && contextual) event->ignore();
}

void OrvelFileViewPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends the second press of a double click as a press and then once more as a double
  // click; taking both would open the selection twice. A double click without its press (the
  // press went to a widget that has since gone) is the press.
  if (lastPressStamp_ && *lastPressStamp_ == event->timestamp()) return;
  mousePressEvent(event);
}

void OrvelFileViewPanel::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  const QPoint p = event->position().toPoint();
  Event_MouseDrag(p.x(), p.y());
}

void OrvelFileViewPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_) return;
  pressed_ = false;
  const QPoint p = event->position().toPoint();
  LastMousePoint = {p.x(), p.y()};
  Event_MouseUp(p.x(), p.y());
}

void OrvelFileViewPanel::inputMethodEvent(QInputMethodEvent* event) {
  // An ideographic space can arrive as committed text instead of a key press; it is handed on as a
  // key. Other text, or a space that is not taken, goes to the base class.
  if (event->commitString() == PanelKeys::Key(PanelKeys::kIdeographicSpace) && Event_KeyDown(event->commitString())) {
    event->accept();
    return;
  }
  OrvelPanelBase::inputMethodEvent(event);
}

// Returns true even for a key without an action here; false means that there is no viewer, no
// folder or no key.
bool OrvelFileViewPanel::PostKey(const QString& key) {
  using namespace PanelKeys;
  const std::shared_ptr<ViewerInterface> viewer = ViewerSelfInterface();
  const std::shared_ptr<OrvelFolder> folder = Folder();
  if (!viewer || !folder || key.isEmpty()) return false;
  const Qt::KeyboardModifiers modifiers = InputState::Current()->KeyboardModifiers();
  // On macOS Qt reports the Command key as ControlModifier.
  const bool command = modifiers.testFlag(Qt::ControlModifier);
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  const int64_t focused = folder->GetFocusedNum();
  const std::shared_ptr<ViewerStatus> status = viewer->Status() ? viewer->Status()->GetStatus() : nullptr;
  const int64_t pageSize = GetXCount() * GetYCount();

  if (key == Key(kReturn)) {
    const std::shared_ptr<OFList> selection = folder->Selection();
    if (selection && selection->Count() == 1)
      if (PanelRequestsIF* window = PanelRequestsOf(viewer)) window->PanelRequest_Rename(selection->GetFileAtIndex(0));
  } else if (key == Key(kLeft) || key == Key(kRight) || key == Key(kUp) || key == Key(kDown)) {
    // With Shift held as well, an arrow moves the focus and extends the selection instead of
    // navigating.
    if (command && !shift) {
      if (key == Key(kLeft))
        viewer->History_Back();
      else if (key == Key(kRight))
        viewer->History_Prev();
      else if (key == Key(kUp))
        OpenParent();
      else if (PanelRequestsIF* window = PanelRequestsOf(viewer))
        window->PanelRequest_Open();
    } else {
      MoveFocus(key, focused, shift);
    }
  } else if (key == Key(kPageUp) || key == Key(kPageDown)) {
    // Paging moves the tab's scroll position only, never the focus. An empty folder stays at 0.
    if (status) {
      // With 30 items and pages of 12, Page Down goes from 0 to 12, 24 and then 29, the last
      // index; Page Up from there gives 17.
      status->FirstIndex = key == Key(kPageUp) ? std::max<int64_t>(0, status->FirstIndex - pageSize)
                                               : std::max<int64_t>(0, std::min(Count() - 1, status->FirstIndex + pageSize));
      viewer->Redraw(true);
    }
  } else if ((key == Key(kBackspace) && command) || key == Key(kDelete)) {
    if (PanelRequestsIF* window = PanelRequestsOf(viewer)) window->PanelRequest_Trash();
  } else if (key == Key(kBackspace)) {
    // Reached without Command only, since the branch before it takes Command with Backspace as a
    // request for the trash.
    viewer->History_Back();
  } else if (key == QStringLiteral(" ") || key == Key(kIdeographicSpace)) {
    if (PanelRequestsIF* window = PanelRequestsOf(viewer)) window->PanelRequest_QuickLook();
  }
  return true;
}

// Moves by one item or one row and stops at the folder's ends: with 30 items in 4 columns, Down
// from 28 gives 30 and Up from 3 gives 1. Without a focused item, Left and Up start at the page's
// first number, Right and Down at its last cell.
void OrvelFileViewPanel::MoveFocus(const QString& key, int64_t focused, bool shift) {
  using namespace PanelKeys;
  const int64_t columns = GetXCount();
  const int64_t count = Count();
  const Coordinates::sRange range = ViewRange();
  const int64_t lastCell = range.start + range.length - 1;
  int64_t target = 0;
  if (key == Key(kLeft))
    target = focused >= 1 ? std::max<int64_t>(1, focused - 1) : range.start;
  else if (key == Key(kRight))
    target = focused >= 1 ? std::min(count, focused + 1) : lastCell;
  else if (key == Key(kUp))
    target = focused >= 1 ? std::max<int64_t>(1, focused - columns) : range.start;
  else
    target = focused >= 1 ? std::min(count, focused + columns) : lastCell;
  // A count of 0 with a focus number still set makes Right and Down come out as 0, which names no
  // item.
  if (target == 0) return;
  // Used without a check because PostKey calls this only after it has found a viewer; a new caller
  // has to do the same.
  const std::shared_ptr<ViewerInterface> viewer = ViewerSelfInterface();
  if (viewer->SelectAtNum(target, shift, true)) viewer->Redraw(true);
}

void OrvelFileViewPanel::OpenParent() {
  const std::optional<std::filesystem::path> parent = PanelFolders::ParentToOpen(Folder());
  // Without a parent to open, the key does nothing. The viewer is taken as present, as in
  // MoveFocus.
  if (parent) ViewerSelfInterface()->Open(OrvelFolderMng::NewOrvelFolderForMainView(*parent));
}
