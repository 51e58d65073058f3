// The thumbnail grid as a drop target: the folder cell under a drag, spring-loaded folders,
// and what a drop moves, copies or saves. Main thread only.
#include "osbridge/FileUrlList.h"
#include "panels/OrvelFileViewPanel.h"

#include "core/Clock.h"
#include "core/DropChoice.h"
#include "core/ErrMng.h"
#include "core/LogMng.h"
#include "core/MPicMng.h"
#include "files/OFList.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "files/PathIdentity.h"
#include "osbridge/FileFacts.h"
#include "panels/OrvelFileViewCell.h"
#include "panels/PanelFolders.h"
#include "panels/TOpenSelection.h"
#include "tasks/TaskWaitRun.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/PanelRequestsIF.h"
#include "viewer/ViewerInterface.h"

#include <QBuffer>
#include <QDropEvent>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;

const QString kSpringSender = QStringLiteral("OFV");
const QString kDropSender = QStringLiteral("OrvelFileViewPanel");
// A grid drag's pointer must rest on a folder strictly longer than this to spring it open.
constexpr int64_t kGridSpringMicros = 1'000'000;
constexpr double kOutsideSpringSeconds = 1.0;
constexpr int kDragRestTickMs = 100;

OrvelFileViewPanel::GridDragTest& CustomGridDragTest() {
  static OrvelFileViewPanel::GridDragTest test;
  return test;
}

bool IsGridDrag(const QDropEvent& event) {
  if (CustomGridDragTest()) return CustomGridDragTest()(event);
  const QMimeData* data = event.mimeData();
  // source() is set only for a drag that started in this process.
  return data && !data->data(OrvelFileViewPanel::kGridItemsMime).isEmpty() && event.source() != nullptr;
}

// The drop's local files, in order; remote addresses are no files of ours.
std::vector<fs::path> DroppedFiles(const QMimeData& data) { return FileUrlList::Files(&data); }

bool IsPictureFormat(const QString& format) { return format.startsWith(QStringLiteral("image/")); }

bool OffersPicture(const QMimeData& data) {
  const QStringList formats = data.formats();
  return data.hasImage() || std::any_of(formats.begin(), formats.end(), IsPictureFormat);
}

// The drop's picture. Bytes from another program are decoded under the picture size limit;
// a picture from this process comes whole. Null when there is none or it cannot be read.
QImage DroppedPicture(const QMimeData& data) {
  for (const QString& format : data.formats()) {
    if (!IsPictureFormat(format)) continue;
    QByteArray bytes = data.data(format);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    if (!reader.canRead()) continue;
    const QSize declared = reader.size();
    if (declared.isValid() && int64_t{4} * declared.width() * declared.height() > MPicMng::kMaxPictureBytes) {
      ErrMng::LogError(kDropSender, QStringLiteral("Dropped picture is too large to open: %1x%2")
                                        .arg(declared.width())
                                        .arg(declared.height()));
      return {};
    }
    const QImage picture = reader.read();
    if (!picture.isNull()) return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  if (data.hasImage()) {
    const QImage picture = qvariant_cast<QImage>(data.imageData());
    if (!picture.isNull()) return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  return {};
}

bool IsFolderPath(const fs::path& item) {
  if (item.empty()) return false;
  // Links to folders count: browsing follows them. One on a volume that may not answer is a
  // folder once it has said so.
  return FileFacts::IsFolder(item);
}

}  // namespace

Qt::DropAction OrvelFileViewPanel::DropActionFor(const QDropEvent& event) {
  const QMimeData* data = event.mimeData();
  if (!data) return Qt::IgnoreAction;
  const Qt::DropActions allowed = event.possibleActions();
  // Files go into a folder; a pickup only registers them, and they stay where they are.
  if (!DroppedFiles(*data).empty() || data->hasFormat(kGridItemsMime)) {
    const bool intoPickup =
        PanelFolders::IsPickup(Folder()) && !DropTargetAt(event.position().toPoint().x(), event.position().toPoint().y());
    return intoPickup ? DropChoice::ForReading(allowed) : DropChoice::ForItems(allowed);
  }
  // A picture or a text becomes a new file: a copy of what the source holds.
  return DropChoice::ForReading(allowed & ~Qt::LinkAction);
}

void OrvelFileViewPanel::SetGridDragTest(GridDragTest test) { CustomGridDragTest() = std::move(test); }

bool OrvelFileViewPanel::Event_DragOver(int64_t x, int64_t y, bool gridDrag) {
  const bool moved = !MouseDragOverPoint || MouseDragOverPoint->x != x || MouseDragOverPoint->y != y;
  try {
    OnDragOver(x, y, moved, gridDrag);
  } catch (...) {
    // The drag goes on; the spring state stays as far as the handler got.
    ErrMng::LogError(QStringLiteral("OrvelFileViewPanel.OnDragOver"),
                     ErrMng::ExceptionText(std::current_exception()));
  }
  MouseDragOverPoint = Coordinates::sPoint{x, y};
  return false;
}

std::shared_ptr<OrvelFile> OrvelFileViewPanel::DropTargetAt(int64_t x, int64_t y) {
  const std::shared_ptr<OrvelFolder>& folder = Folder();
  if (!folder) return nullptr;
  const GridRect grid = GetGrid();
  const int64_t cell = grid.IndexForPoint(x, y);
  if (cell < 0) return nullptr;
  std::shared_ptr<OrvelFile> item = folder->GetContentsAtNum(FirstNum() + cell);
  if (!item || !IsFolderPath(item->FolderItem())) return nullptr;
  SyncViewSettings(grid);
  const Coordinates::sRect r = grid.CellRect(cell);
  return OrvelFileView::IsPointSelectable(ViewSettings, x - r.x, y - r.y) ? item : nullptr;
}

void OrvelFileViewPanel::OnDragOver(int64_t x, int64_t y, bool moved, bool gridDrag) {
  const std::shared_ptr<OrvelFile> target = DropTargetAt(x, y);
  if (gridDrag) {
    if (!moved && target) {
      // Resting on a folder: nothing but the spring test.
      if (MouseSpringStartMS != 0 && Clock::Microseconds() - MouseSpringStartMS > kGridSpringMicros) SpringOpen(target);
      return;
    }
    if (moved) {
      LogMng::AddToLog(kSpringSender, QStringLiteral("スプリングの監視はキャンセルされました"));
      MouseSpringStartMS = 0;
    }
  } else {
    StopSpringWaiter();
  }

  if (target) {
    if (!target->Exists()) return;
    const std::shared_ptr<OFList> selection = Folder()->Selection();
    const bool onlySelected = selection && selection->Count() == 1 && target->IsSelected();
    if (!onlySelected) {
      Folder()->SelectNone();
      target->SetSelect(true);
      Redraw();
    }
  }

  if (gridDrag) {
    MouseSpringStartMS = Clock::Microseconds();
  } else if (target && FolderViewerMng::ShouldUseSpringFolder) {
    LogMng::AddToLog(kSpringSender, target->DisplayName() + QStringLiteral("へのスプリングの監視を開始します"));
    MouseSpringWaiter =
        TaskWaitRun::Create(kOutsideSpringSeconds, MakeTask<TOpenSelection>(ViewerSelfInterface()), nullptr);
  }
}

void OrvelFileViewPanel::SpringOpen(const std::shared_ptr<OrvelFile>& target) {
  // The folder then under the resting pointer waits for the pointer to move.
  MouseSpringStartMS = 0;
  if (const std::shared_ptr<ViewerInterface> viewer = ViewerSelfInterface())
    viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(target->FolderItem()));
}

void OrvelFileViewPanel::StopSpringWaiter() {
  if (!MouseSpringWaiter) return;
  MouseSpringWaiter->Stop();
  MouseSpringWaiter.reset();
}

void OrvelFileViewPanel::Event_DragExit() {
  MouseDragOverPoint.reset();
  DragRestTimer()->stop();
  // A folder must not open after the drag has gone elsewhere.
  StopSpringWaiter();
}

void OrvelFileViewPanel::Event_DropObject(int64_t x, int64_t y, const QMimeData& data, Qt::DropAction action) {
  MouseDragOverPoint.reset();
  DragRestTimer()->stop();
  // Nor after the drop: the user has dropped onto the folder, not asked to open it.
  StopSpringWaiter();

  const std::shared_ptr<OrvelFolder> folder = Folder();
  if (!folder || folder->FolderItem().empty() || !folder->Exists()) return;

  const std::vector<fs::path> files = DroppedFiles(data);
  if (files.empty()) {
    const QImage picture = DroppedPicture(data);
    if (PanelRequestsIF* window = PanelRequestsOf(ViewerSelfInterface()); window && !picture.isNull())
      window->PanelRequest_NewPicture(picture);
    return;
  }

  // The drag selected the folder cell it was over; a drop there goes into that folder.
  std::shared_ptr<OrvelFolder> receiving = folder;
  const int64_t n = GetFileNumAtPoint(x, y);
  if (n >= 1) {
    const std::shared_ptr<OFList> selection = folder->Selection();
    const std::shared_ptr<OrvelFile> item = folder->GetContentsAtNum(n);
    if (selection && selection->Count() == 1 && item && item->IsSelected() && item->Exists() &&
        IsFolderPath(item->FolderItem()))
      receiving = OrvelFolderMng::NewOrvelFolder(item->FolderItem());
  }

  // A folder dropped on itself stays where it is; a copy of it the copy engine refuses itself.
  if (action != Qt::CopyAction && PathIdentity::Same(files.front(), receiving->TrueFolderItem())) return;

  const int code = receiving->MoveFInto(files, action);
  LogMng::AddToLog(kDropSender,
                   receiving->DisplayName() + QStringLiteral("に項目を移動しました。エラーコード：") + QString::number(code));
  Redraw();
}

QTimer* OrvelFileViewPanel::DragRestTimer() {
  if (!dragRestTimer_) {
    dragRestTimer_ = new QTimer(this);
    dragRestTimer_->setObjectName(QStringLiteral("DragRestTimer"));
    dragRestTimer_->setInterval(kDragRestTickMs);
    connect(dragRestTimer_, &QTimer::timeout, this, [this] {
      ErrMng::Guarded([this] {
        if (MouseDragOverPoint) Event_DragOver(MouseDragOverPoint->x, MouseDragOverPoint->y, true);
      });
    });
  }
  return dragRestTimer_;
}

void OrvelFileViewPanel::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  if (!data) return;
  const std::vector<fs::path> files = DroppedFiles(*data);
  if (!files.empty() || data->hasFormat(kGridItemsMime) || OffersPicture(*data) || (acceptText_ && data->hasText()))
    DropChoice::Answer(*event, DropActionFor(*event));
}

void OrvelFileViewPanel::dragMoveEvent(QDragMoveEvent* event) {
  DropChoice::Answer(*event, DropActionFor(*event));
  const QPoint p = event->position().toPoint();
  ErrMng::Guarded([&] {
    const bool gridDrag = IsGridDrag(*event);
    if (gridDrag)
      DragRestTimer()->start();
    else
      DragRestTimer()->stop();
    Event_DragOver(p.x(), p.y(), gridDrag);
  });
}

void OrvelFileViewPanel::dragLeaveEvent(QDragLeaveEvent* /*event*/) {
  ErrMng::Guarded([this] { Event_DragExit(); });
}

void OrvelFileViewPanel::dropEvent(QDropEvent* event) {
  // The source is told before the work: the copy engine's questions run their own loops.
  const Qt::DropAction action = DropActionFor(*event);
  const bool taken = DropChoice::Answer(*event, action);
  const QPoint p = event->position().toPoint();
  const QMimeData* data = event->mimeData();
  ErrMng::Guarded([&] {
    if (data && taken)
      Event_DropObject(p.x(), p.y(), *data, action);
    else
      Event_DragExit();
  });
}
