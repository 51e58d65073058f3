#include "panels/OrvelFileViewPanel.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/Numbers.h"
#include "core/PenDrawing.h"
#include "files/OrvelFolder.h"
#include "files/OrvelPickUpFolder.h"
#include "panels/OrvelFileViewCell.h"
#include "panels/PreviewLedger.h"
#include "tasks/TaskWaitRun.h"
#include "themes/OrvelStyleGraphics.h"
#include "widgets/ClickInfo.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

const QString kPanelSender = QStringLiteral("OFVP");
// The head line: a strip this high, and black at this opacity.
constexpr int kHeadLineHeight = 18;
constexpr double kHeadLineOpacity = 0.33;
constexpr int kHeadLineTextSize = 12;
constexpr double kBandOpacity = 0.25;

}  // namespace

OrvelFileViewPanel::OrvelFileViewPanel(QWidget* parent) : OrvelPanelBase(parent) {
  // Every paint fills its whole area first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  PreviewLedger::Shared().AddPageSource(this, [this] { return Page().PageItems(); });
}

OrvelFileViewPanel::~OrvelFileViewPanel() { PreviewLedger::Shared().RemovePageSource(this); }

void OrvelFileViewPanel::ChangeSize(int64_t size) {
  const int64_t before = ViewSettings.ImgSize();
  ViewSettings.SetImgSize(size);
  const int64_t after = ViewSettings.ImgSize();
  if (after >= before) return;
  PreviewLedger& ledger = PreviewLedger::Shared();
  for (const std::shared_ptr<OrvelFile>& item : Page().PageItems()) ledger.Note(item);
  const int64_t pixels = Numbers::ToInt64(static_cast<double>(after) * Ratio());
  ledger.ReleaseLongerThan(static_cast<int>(std::min<int64_t>(2 * pixels, 1 << 20)), this);
}

GridPage OrvelFileViewPanel::Page() {
  return GridPage(Folder(), width(), height(), OrvelFileView::MinWidth(ViewSettings),
                  OrvelFileView::MinHeight(ViewSettings), FirstNum());
}

bool OrvelFileViewPanel::IntersectsRects(const QRect& rect, const QRegion& rects) {
  return std::any_of(rects.begin(), rects.end(), [&](const QRect& r) { return r.intersects(rect); });
}

std::shared_ptr<OrvelStyleGraphics> OrvelFileViewPanel::StyleGraphics() {
  // The same style graphics as the cells': one per style for the run.
  if (!SG) SG = OrvelFileView::StyleGraphics(false);
  return SG;
}

void OrvelFileViewPanel::RequestRedrawAtNum(int64_t n) {
  if (const std::shared_ptr<OrvelFolder>& folder = Folder()) {
    PreviewLedger& ledger = PreviewLedger::Shared();
    ledger.Note(folder->GetContentsAtNum(n));
    ledger.Trim();
  }
  const GridPage page = Page();
  const int64_t k = page.CellIndexOf(n);
  if (k < 0) return;
  update(Coordinates::sRectToRBRect(Coordinates::sRectOffset(page.Grid().CellRect(k), -2)));
}

void OrvelFileViewPanel::Event_Open() {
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
}

void OrvelFileViewPanel::Close() { LogMng::AddToLog(QStringLiteral("Panel"), QStringLiteral("パネルをクローズします")); }

void OrvelFileViewPanel::paintEvent(QPaintEvent* event) {
  QPainter g(this);
  try {
    Paint(g, event->region());
  } catch (const std::exception& e) {
    ErrMng::LogError(kPanelSender, QStringLiteral("Err@UpdateRedraw:") + Exceptions::Message(e));
  }
}

void OrvelFileViewPanel::Paint(QPainter& g, const QRegion& region) {
  g.setRenderHint(QPainter::Antialiasing, false);
  const GridPage page = Page();
  const QString head = page.HeadLineText();
  LogMng::AddToLog(kPanelSender, QStringLiteral("@UpdateRedraw:Redraw:start"));
  const GridRect grid = page.Grid(!head.isEmpty());
  const std::shared_ptr<OrvelFolder> folder = CrFolder();
  ViewSettings.isPickup = dynamic_cast<OrvelPickUpFolder*>(folder.get()) != nullptr;
  const Coordinates::sSizeDbl cell = grid.CellSize();
  ViewSettings.Width = Numbers::ToInt64(cell.w);
  ViewSettings.Height = Numbers::ToInt64(cell.h);
  // The scale of the screen this panel is on, the one the loader makes previews for; the
  // main screen's would ask a window on another screen for previews that never come.
  ViewSettings.Scale = Ratio();
  StyleGraphics()->FillRect(g, 0, 0, width(), height());

  const int64_t n = page.Count();
  if (n == 0) return;
  if (!head.isEmpty()) PaintHeadLine(g, head, grid.ContentRect().x);

  PreviewLedger& ledger = PreviewLedger::Shared();
  const bool logging = LogMng::LogMng_ShouldShowLog.load(std::memory_order_relaxed);
  QStringList drawn;
  const int64_t first = std::max<int64_t>(FirstNum() - 1, 0);
  const int64_t last = first + page.PageSize() - 1;
  for (int64_t i = first; i <= last && i < n; ++i) {
    const Coordinates::sRect r = grid.CellRect(i - first);
    if (!region.isEmpty() && !IntersectsRects(Coordinates::sRectToRBRect(r), region)) continue;
    const std::shared_ptr<OrvelFile> item = folder->GetContentsAtNum(i + 1);
    if (!item) continue;
    OrvelFileView::PlotImgView(ViewSettings, g, *item, r.x, r.y, false);
    if (item->PreviewBytes() > 0) ledger.Note(item);
    if (logging) drawn << QString::number(i + 1);
  }
  LogMng::AddToLog(kPanelSender, QStringLiteral("Redrawed: ") + drawn.join(QStringLiteral(", ")));
  if (MouseClickInfo && StatesDragType == 2) PaintBand(g);
  LogMng::AddToLog(kPanelSender, QStringLiteral("@UpdateRedraw:Redraw:fin"));
  ledger.Trim();
}

void OrvelFileViewPanel::PaintHeadLine(QPainter& g, const QString& text, int64_t x) {
  g.save();
  g.setOpacity(kHeadLineOpacity);
  g.fillRect(QRect(0, 0, width(), kHeadLineHeight), Qt::black);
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
  const QRect band(static_cast<int>(std::min(px, mx)), static_cast<int>(std::min(py, my)),
                   static_cast<int>(std::abs(mx - px)), static_cast<int>(std::abs(my - py)));
  g.save();
  g.setOpacity(kBandOpacity);
  g.fillRect(band, Qt::black);
  g.restore();
  PenDrawing::DrawRect(g, band.x(), band.y(), band.width(), band.height(), {Qt::white, 1, 1});
}

double OrvelFileViewPanel::Ratio() const { return devicePixelRatioF(); }
