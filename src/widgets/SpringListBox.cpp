/*
 * Accepts drags over a hierarchical list and turns a resting pointer into a one-time spring of the
 * row beneath it. Each drag move maps the pointer to a row, selects it and, if a row was hit,
 * starts a wait that the timer then polls. The poll springs the row once the delay has passed, or
 * gives up if the pointer has moved. Leaving or dropping ends the wait before the holder's handler
 * runs. Prv_IsOnDragOver is raised around the drag's own selection changes, so ChangeEvent stays
 * silent meanwhile.
 */
#include "widgets/SpringListBox.h"

#include "core/Clock.h"
#include "core/DropChoice.h"
#include "core/InputState.h"

#include <QDragEnterEvent>
#include <QHeaderView>

SpringListBox::SpringListBox(QWidget* parent, int columnCount) : HierListBox(parent, columnCount) {
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  timer_.setInterval(10);
  connect(&timer_, &QTimer::timeout, this, [this] { SpringCheck(); });
}

bool SpringListBox::IsEventImplemented(const QString& name) const {
  // The answer is whether the holder has set that function at the time of the call; an unknown
  // name gives false.
  if (name == QLatin1String("CellBackDropPaint")) return bool(CellBackDropPaint);
  if (name == QLatin1String("CellTextPaint")) return bool(CellTextPaint);
  if (name == QLatin1String("DragSpring")) return bool(DragSpring);
  if (name == QLatin1String("Change")) return bool(Change);
  if (name == QLatin1String("DragEnter")) return bool(DragEnter);
  if (name == QLatin1String("DragExit")) return bool(DragExit);
  if (name == QLatin1String("DropObject")) return bool(DropObject);
  return false;
}

bool SpringListBox::CellBackgroundPaintEvent(QPainter& g, int64_t row, int column, const QRect& cell) {
  (void)cell;
  return CellBackDropPaint ? CellBackDropPaint(g, row, column) : false;
}

bool SpringListBox::CellTextPaintEvent(QPainter& g, int64_t row, int column, int x, int y) {
  return CellTextPaint ? CellTextPaint(g, row, column, x, y) : false;
}

void SpringListBox::RaiseChange() {
  if (Change) Change();
}

void SpringListBox::ChangeEvent() {
  if (!Prv_IsOnDragOver) RaiseChange();
}

int64_t SpringListBox::ListY(int viewportY) const {
  // Prv_GetRowIndexAtY takes the heading off again, so with a heading a viewport y of 30 becomes
  // 30 + kHeadingHeight and is looked up at 30.
  return int64_t(viewportY) + (isHeaderHidden() ? 0 : kHeadingHeight);
}

int64_t SpringListBox::Prv_GetRowIndexAtY(int64_t y) const {
  if (y < 0) return -1;
  int64_t t = isHeaderHidden() ? y : y - kHeadingHeight;
  // The heading area belongs to the first visible row.
  if (t < 0) t = 0;
  if (t > viewport()->height()) return -1;
  const QModelIndex index = indexAt(QPoint(1, int(t)));
  return index.isValid() ? index.row() : -1;
}

void SpringListBox::dragEnterEvent(QDragEnterEvent* event) {
  // Taken before any drag move changes the selection, so dragLeaveEvent can put it back.
  Prv_SavedListIndex = ListIndex();
  const Qt::DropAction action = DropChoice::ForItems(event->possibleActions());
  const bool refuse = DragEnter ? DragEnter(event->mimeData(), action) : false;
  if (refuse)
    event->ignore();
  else
    DropChoice::Answer(*event, action);
}

void SpringListBox::dragMoveEvent(QDragMoveEvent* event) {
  // The list never refuses a drop the source allows while the drag moves.
  DropChoice::Answer(*event, DropChoice::ForItems(event->possibleActions()));
  const int64_t row = Prv_GetRowIndexAtY(ListY(event->position().toPoint().y()));
  const QPoint pos = InputState::Current()->PointerPos();
  // Returning here keeps t0_ and fired_, so repeated move events neither restart the delay nor
  // spring the row twice.
  if (waiting_ && row == waitRow_ && pos == screenPos_) return;  // still resting
  StopWaiting();
  Prv_IsOnDragOver = true;
  if (ListIndex() != row) SetListIndex(row);
  Prv_IsOnDragOver = false;
  // Off the rows the selection is set to -1 and no wait begins.
  if (row < 0) return;
  waitRow_ = row;
  screenPos_ = pos;
  t0_ = Clock::Microseconds();
  fired_ = false;
  dragItem_ = event->mimeData();
  waiting_ = true;
  timer_.start();
}

void SpringListBox::SpringCheck() {
  if (!waiting_) return;
  if (InputState::Current()->PointerPos() != screenPos_) {
    StopWaiting();
    return;
  }
  // Clock counts microseconds: the default 1000 ms becomes 1,000,000, which must be exceeded.
  if (!fired_ && Clock::Microseconds() - t0_ > SpringDelayMillSec * 1000) {
    // Set before the handlers run, so a timer tick during a nested event loop cannot spring again.
    fired_ = true;
    Prv_IsOnDragOver = true;
    try {
      // Rows may have gone since the wait began.
      if (waitRow_ < RowCount()) SetExpanded(waitRow_, true);
      // Called directly, as ChangeEvent is muted here.
      RaiseChange();
      if (DragSpring) DragSpring(dragItem_, waitRow_);
      // Selects the row again in case expanding or a handler moved the selection.
      SetListIndex(waitRow_);
    } catch (...) {
      Prv_IsOnDragOver = false;
      throw;
    }
    Prv_IsOnDragOver = false;
    viewport()->update();
  }
}

void SpringListBox::StopWaiting() {
  waiting_ = false;
  dragItem_ = nullptr;
  timer_.stop();
}

void SpringListBox::dragLeaveEvent(QDragLeaveEvent* event) {
  StopWaiting();
  if (ShouldRestoreOnDragExit) SetListIndex(Prv_SavedListIndex);
  // Qt gives no data or action on leaving.
  if (DragExit) DragExit(nullptr, Qt::IgnoreAction);
  event->accept();
}

void SpringListBox::dropEvent(QDropEvent* event) {
  StopWaiting();
  const int64_t row = Prv_GetRowIndexAtY(ListY(event->position().toPoint().y()));
  // The drop brings the dragged items in: a move or a copy, of what the source allows.
  const Qt::DropAction action = DropChoice::ForItems(event->possibleActions());
  if (!DropChoice::Answer(*event, action)) return;
  if (DropObject) DropObject(event->mimeData(), row, action);
}
