#include "toolbar/ToolBarView.h"

#include "core/DropChoice.h"
#include "core/InputState.h"
#include "core/LogMng.h"
#include "files/OrvelFile.h"
#include "osbridge/FileUrlList.h"
#include "toolbar/ToolBarDB.h"
#include "toolbar/ToolBarItemView.h"
#include "toolbar/ToolBarItemWinDragging.h"
#include "widgets/BallonViewer.h"
#include "widgets/ClickInfo.h"
#include "widgets/MouseWatcher.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <filesystem>

namespace {

const QString kViewSender = QStringLiteral("ToolBarView");
constexpr int64_t kWatchTimeoutMs = 10000;
constexpr int kWatchPeriodMs = 250;

bool HasLocalFile(const QMimeData* data) { return !FileUrlList::Files(data).empty(); }

}  // namespace

ToolBarView::ToolBarView(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

ToolBarView::~ToolBarView() {
  CancelWatcher();
  CloseBallon();
  Close();
}

void ToolBarView::SetTargetDB(std::shared_ptr<ToolBarDB> store) {
  if (DB && DB != store) DB->ReleaseView(this);
  if (store) store->RegistView(this);
  DB = std::move(store);
}

void ToolBarView::Close() { SetTargetDB(nullptr); }

void ToolBarView::SetImg(const QImage& picture) {
  BackImg_ = picture;
  update();
}

void ToolBarView::Redraw() {
  if (DB) DB->UpdateAll();
}

void ToolBarView::Arrange() {
  if (DB) DB->UpdateWithAnimation(this);
}

void ToolBarView::SelectItem(const ItemPtr& item) {
  if (!item) return;
  const std::shared_ptr<OrvelFile> target = item->GetOFItem();
  const std::filesystem::path file = target->FolderItem();
  if (file.empty()) return;
  // Settings documents are not opened from the toolbar.
  if (QFile::decodeName(file.filename().c_str()).endsWith(QStringLiteral(".ppref"), Qt::CaseInsensitive)) return;
  if (Events.ItemSelected) Events.ItemSelected(target);
}

bool ToolBarView::MouseDown(int64_t x, int64_t y) {
  if (!DB) return false;
  FocusedItem_ = DB->GetItemAtX(x, MarginLeft);
  DB->SelectItem(FocusedItem_);
  DB->Update(this);
  if (!FocusedItem_) return false;
  DragChecker = std::make_shared<ClickInfo>(x, y);
  return true;
}

void ToolBarView::MouseDrag(int64_t x, int64_t y) {
  if (IsDragging_ || !DragChecker || !FocusedItem_) return;
  if (!DragChecker->IsDrag(x, y)) return;
  const ItemPtr item = FocusedItem_;
  item->Visible = false;
  Redraw();
  // The folder window comes to the front before the drag window opens, so that raising it
  // cannot put it over the drag window.
  if (QWidget* owner = window()) {
    owner->show();
    owner->raise();
  }
  // The window deletes itself when it closes.
  auto* dragging = new ToolBarItemWinDragging();
  IsDragging_ = dragging->Init(DragChecker->X() - item->Left - MarginLeft, DragChecker->Y(), this, item);
  if (!IsDragging_) {
    // No drag is under way to show the place again later.
    item->Visible = true;
    Redraw();
  }
}

void ToolBarView::MouseUp(int64_t x, int64_t) {
  if (!DB || IsDragging_) return;
  const ItemPtr item = DB->GetItemAtX(x, MarginLeft);
  if (item && item == FocusedItem_) SelectItem(item);
  DB->SelectItem(nullptr);
  FocusedItem_ = nullptr;
  Redraw();
}

void ToolBarView::MouseMove(int64_t x, int64_t y) {
  if (!DB) return;
  if (!IsDragging_ && ShouldShowBallon) UpdateBallon(x, y);
}

void ToolBarView::MouseEnter() {
  CancelWatcher();
  ShouldShowBallon = false;
  MouseStopWatcher_ = MouseWatcher::Create(QStringLiteral("mousestop"),
                                           [view = QPointer<ToolBarView>(this)] {
                                             if (view) view->ShowBallon();
                                           },
                                           kWatchTimeoutMs, nullptr, kWatchPeriodMs);
}

void ToolBarView::MouseExit() {
  CancelWatcher();
  CloseBallon();
  ShouldShowBallon = false;
  PreviewBallonTargetItem = nullptr;
}

BallonViewer* ToolBarView::PreviewBallon() const { return PreviewBallon_.data(); }

void ToolBarView::CancelWatcher() {
  if (!MouseStopWatcher_) return;
  MouseStopWatcher_->Cancel();
  MouseStopWatcher_ = nullptr;
}

void ToolBarView::CloseBallon() {
  if (PreviewBallon_) PreviewBallon_->close();
  PreviewBallon_ = nullptr;
}

void ToolBarView::ShowBallon() {
  ShouldShowBallon = true;
  // A rest during a drag opens nothing over the dragged place; the balloon follows again from
  // the next move after the drop.
  if (IsDragging_) return;
  const QPoint p = mapFromGlobal(InputState::Current()->PointerPos());
  UpdateBallon(p.x(), p.y());
}

void ToolBarView::UpdateBallon(int64_t x, int64_t) {
  if (!DB) return;
  const ItemPtr item = DB->GetItemAtX(x, MarginLeft);
  if (!item) {
    PreviewBallonTargetItem = nullptr;
    CloseBallon();
    return;
  }
  if (item == PreviewBallonTargetItem) return;
  PreviewBallonTargetItem = item;
  const std::shared_ptr<OrvelFile> target = item->GetOFItem();
  if (!PreviewBallon_) {
    // A window of its own, owned by the view and deleted when it closes.
    PreviewBallon_ = new BallonViewer(this);
    PreviewBallon_->setAttribute(Qt::WA_DeleteOnClose);
    PreviewBallon_->Direction = 0;
  }
  const QPoint topLeft = mapToGlobal(QPoint(static_cast<int>(MarginLeft + item->Left), 0));
  PreviewBallon_->SetPoint({topLeft.x(), topLeft.y(), item->Width, item->Height}, false);
  PreviewBallon_->ShowPreview(target);
}

void ToolBarView::DropObject(const QMimeData* data) {
  if (!DB || !data) return;
  for (const std::filesystem::path& item : FileUrlList::Files(data)) DB->CreateItem(item);
  DB->UpdateAll();
}

void ToolBarView::DraggingItemEnter(const ItemPtr&) {}

void ToolBarView::DraggingItemMove(const ItemPtr& item, int64_t x, int64_t) {
  if (!DB || !DragChecker || !item) return;
  const ItemPtr over = DB->GetItemAtX(x, MarginLeft);
  if (!over || over == item) return;
  // The slot jumps past the place under the pointer, towards the pointer.
  const double centre = static_cast<double>(item->Left) + static_cast<double>(item->Width) * 0.5;
  if (static_cast<double>(x - MarginLeft) >= centre) {
    DB->MoveItemAfter(item, over);
    LogMng::AddToLog(kViewSender, QStringLiteral("MoveItemAfter"));
  } else {
    DB->MoveItemBefore(item, over);
    LogMng::AddToLog(kViewSender, QStringLiteral("MoveItemBefore"));
  }
  Arrange();
}

void ToolBarView::DraggingItemExit(const ItemPtr& item) {
  if (!DB) return;
  DB->MoveItemBefore(item, nullptr);
  Arrange();
}

void ToolBarView::DraggingItemDropIn(const ItemPtr& item, int64_t, int64_t) {
  if (item) {
    item->Visible = true;
    item->IsSelected = false;
  }
  Redraw();
  if (DB) DB->SelectItem(nullptr);
  FocusedItem_ = nullptr;
  IsDragging_ = false;
}

void ToolBarView::DraggingItemDropOut(const ItemPtr& item) {
  if (item) item->Visible = true;
  if (DB) {
    DB->RemoveItem(item);
    DB->SelectItem(nullptr);
  }
  Arrange();
  Redraw();
  FocusedItem_ = nullptr;
  IsDragging_ = false;
}

void ToolBarView::paintEvent(QPaintEvent*) {
  QPainter g(this);
  if (!BackImg_.isNull()) g.drawImage(QPoint(0, 0), BackImg_);
  if (PlotDirect && DB) DB->UpdatePlot(g, MarginLeft, MarginRight);
  if (Events.Paint) Events.Paint(g);
}

void ToolBarView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (opened_) return;
  opened_ = true;
  EnableToAppend = true;
  if (Events.Open) Events.Open();
  if (EnableToAppend) setAcceptDrops(true);
}

void ToolBarView::closeEvent(QCloseEvent* event) {
  Close();
  QWidget::closeEvent(event);
}

void ToolBarView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const QPoint p = event->position().toPoint();
  event->setAccepted(MouseDown(p.x(), p.y()));
}

void ToolBarView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->buttons().testFlag(Qt::LeftButton))
    MouseDrag(p.x(), p.y());
  else
    MouseMove(p.x(), p.y());
}

void ToolBarView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  MouseUp(p.x(), p.y());
}

void ToolBarView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  MouseEnter();
}

void ToolBarView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  MouseExit();
}

// A place is registered by its name: the dropped item stays where it is (a link or a copy).
bool ToolBarView::AnswerDrag(QDropEvent& event) const {
  if (DB && EnableToAppend && HasLocalFile(event.mimeData()))
    return DropChoice::Answer(event, DropChoice::ForReading(event.possibleActions()));
  event.ignore();
  return false;
}

void ToolBarView::dragEnterEvent(QDragEnterEvent* event) { AnswerDrag(*event); }

void ToolBarView::dragMoveEvent(QDragMoveEvent* event) { AnswerDrag(*event); }

void ToolBarView::dropEvent(QDropEvent* event) {
  if (AnswerDrag(*event)) DropObject(event->mimeData());
}
