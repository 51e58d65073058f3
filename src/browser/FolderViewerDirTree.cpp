/*
 * Draws the rows of the directory tree in theme colours and drives a preview balloon from the
 * pointer. Entering the viewport starts a MouseWatcher whose callback, ShowBallon, sets
 * shouldShowBallon_; from then on each move goes to UpdateBallon, which shifts the frame and loads
 * a new preview only when the item changes. Leaving resets this state. The colours stay black
 * until RaiseOpen has read the style.
 */
#include "browser/FolderViewerDirTree.h"

#include "files/OrvelFile.h"
#include "themes/OrvelStyle.h"
#include "themes/OrvelStyleGraphics.h"
#include "widgets/BallonViewer.h"
#include "widgets/MouseWatcher.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kIconSide = 16;
// The text of a row with an icon starts this far right of the icon's left edge.
constexpr int kIconTextOffset = 20;

// The frame of the row under the pointer: four parts fill and one part text, per channel.
QColor FrameColor(const QColor& fill, const QColor& text) {
  // A fill of 101 with a text of 0 gives 80.8, which is cut to 80.
  auto mix = [](int f, int t) { return int(std::trunc(0.8 * f + 0.2 * t)); };
  return QColor(mix(fill.red(), text.red()), mix(fill.green(), text.green()), mix(fill.blue(), text.blue()));
}

}  // namespace

FolderViewerDirTree::FolderViewerDirTree(QWidget* parent) : MivoDirTree(parent) {
  // Moves without a button pressed reach mouseMoveEvent: the balloon follows them.
  viewport()->setMouseTracking(true);
}

// The balloon is made without a parent, so no other widget deletes it; if it is already gone the
// QPointer is null and the delete does nothing.
FolderViewerDirTree::~FolderViewerDirTree() {
  CancelWatcher();
  delete previewBallon_.data();
}

std::shared_ptr<OrvelStyleGraphics> FolderViewerDirTree::StyleGraphics() {
  if (!sg_) sg_ = std::make_shared<OrvelStyleGraphics>(QStringLiteral("app.folderView.dirList"));
  return sg_;
}

bool FolderViewerDirTree::IsEventImplemented(const QString& name) const {
  for (const char* own : {"CellBackDropPaint", "CellTextPaint", "MouseMove", "MouseExit", "MouseEnter"})
    if (name == QLatin1String(own)) return false;
  return MivoDirTree::IsEventImplemented(name);
}

void FolderViewerDirTree::RaiseOpen() {
  // Colours and font are set before the base class raises its own open, so whatever that sets up
  // already finds the theme's values.
  const std::shared_ptr<OrvelStyle> style = StyleGraphics()->Style();
  FillColor = style->PropColor(QStringLiteral("fillColor"));
  QFont textFont = font();
  // A size of zero or less, or an empty family below, keeps what the widget's font already has.
  if (const int64_t size = style->PropInteger(QStringLiteral("textSize")); size > 0) textFont.setPixelSize(int(size));
  if (const QString family = style->PropString(QStringLiteral("textFont")); !family.isEmpty())
    textFont.setFamily(family);
  setFont(textFont);
  TextColor = style->PropColor(QStringLiteral("textColor"));
  MivoDirTree::RaiseOpen();
}

bool FolderViewerDirTree::CellBackgroundPaintEvent(QPainter& g, int64_t row, int column, const QRect& cell) {
  (void)column;
  // The selected row keeps the list's selection, also under the pointer.
  if (row == ListIndex()) return false;
  g.fillRect(cell, FillColor);
  if (row == focusRowIndex_) {
    const QColor frame = FrameColor(FillColor, TextColor);
    const int w = cell.width(), h = cell.height();
    // Four one-pixel bars just inside the cell, counted from the painter's origin: at a height of
    // 20 the lower one lies at 19.
    g.fillRect(QRect(0, 0, w, 1), frame);
    g.fillRect(QRect(0, h - 1, w, 1), frame);
    g.fillRect(QRect(0, 0, 1, h), frame);
    g.fillRect(QRect(w - 1, 0, 1, h), frame);
  }
  return true;
}

// A font 14 pixels high gives max(16, 15) + 4 = 20, so the icon decides; one of 18 gives 19 + 4 =
// 23.
int FolderViewerDirTree::RowHeight() const {
  // The text is drawn a pixel below the line's centre.
  return std::max(kIconSide, QFontMetrics(font()).height() + 1) + 4;
}

bool FolderViewerDirTree::CellTextPaintEvent(QPainter& g, int64_t row, int column, int x, int y) {
  g.setFont(font());
  int textX = x;
  if (const MivoTreeListItem::Ptr item = GetItemForRow(row)) {
    const QImage icon = item->Icon();
    if (!icon.isNull()) {
      // Saved and restored so that the smoothing hint applies to the icon alone. The picture is
      // scaled to 16 by 16 whatever its own size, and centred on the painter's window height, not
      // on y.
      g.save();
      g.setRenderHint(QPainter::SmoothPixmapTransform);
      g.drawImage(QRectF(x, (g.window().height() - kIconSide) / 2.0, kIconSide, kIconSide), icon);
      g.restore();
      textX = x + kIconTextOffset;
    }
  }
  const bool selected = row == ListIndex();
  // The palette group follows the window's activation, so selected text uses the colour meant for
  // that state.
  const QPalette::ColorGroup group = isActiveWindow() ? QPalette::Active : QPalette::Inactive;
  g.setPen(selected ? palette().color(group, QPalette::HighlightedText) : TextColor);
  g.drawText(QPoint(textX, y + 1), Cell(row, column));
  return true;
}

void FolderViewerDirTree::mouseMoveEvent(QMouseEvent* event) {
  MivoDirTree::mouseMoveEvent(event);
  // Recorded outside balloon mode as well, because ShowBallon is told no position and relies on
  // this one.
  lastPointer_ = event->position().toPoint();
  MouseMove(lastPointer_.x(), lastPointer_.y());
}

bool FolderViewerDirTree::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Enter) {
    // Taken on entry too, so a pointer that enters and never moves still has a position for the
    // balloon.
    lastPointer_ = static_cast<QEnterEvent*>(event)->position().toPoint();
    MouseEnter();
  } else if (event->type() == QEvent::Leave) {
    MouseExit();
  }
  return MivoDirTree::viewportEvent(event);
}

void FolderViewerDirTree::MouseEnter() {
  // A second entry without a leave in between must not keep two watchers running.
  CancelWatcher();
  shouldShowBallon_ = false;
  // The callback holds a QPointer, so a rest reported after the tree is gone does nothing.
  mouseStopWatcher_ = MouseWatcher::Create(QStringLiteral("mousestop"),
                                           [tree = QPointer<FolderViewerDirTree>(this)] {
                                             if (tree) tree->ShowBallon();
                                           },
                                           kRestTimeoutMs,
                                           nullptr, kRestPeriodMs);
}

void FolderViewerDirTree::MouseMove(int64_t x, int64_t y) {
  if (shouldShowBallon_) UpdateBallon(x, y);
}

void FolderViewerDirTree::MouseExit() {
  CancelWatcher();
  CloseBallon();
  shouldShowBallon_ = false;
  lastPreviewItem_ = nullptr;
  const int64_t old = focusRowIndex_;
  // Reset before the repaint is asked for: a row still equal to focusRowIndex_ would be painted
  // with its frame again.
  focusRowIndex_ = -1;
  RepaintRow(old);
}

void FolderViewerDirTree::ShowBallon() {
  shouldShowBallon_ = true;
  UpdateBallon(lastPointer_.x(), lastPointer_.y());
}

void FolderViewerDirTree::UpdateBallon(int64_t x, int64_t y) {
  const int64_t row = RowAt(x, y);
  if (row != focusRowIndex_) {
    const int64_t old = focusRowIndex_;
    focusRowIndex_ = row;
    // Both rows need painting, the old one to lose its frame and the new one to gain it. Either
    // may be -1, which RepaintRow passes over.
    RepaintRow(old);
    RepaintRow(row);
  }
  const auto item = row >= 0 ? std::dynamic_pointer_cast<MivoFolderTreeListItem>(GetItemForRow(row)) : nullptr;
  if (!item || item->FolderItem().empty()) {
    // Overwriting the last item matters: on return to the row previewed before, the comparison
    // below must not take its closed balloon for one still shown. Balloon mode itself stays on.
    lastPreviewItem_ = item;
    CloseBallon();
    return;
  }
  if (item == lastPreviewItem_) return;  // the balloon shows it already
  lastPreviewItem_ = item;
  auto file = MakeFile<OrvelFile>(item->FolderItem());
  // An open balloon is reused from row to row; a new one is made only after it was closed or
  // destroyed.
  if (!previewBallon_) previewBallon_ = new BallonViewer();
  // Beside the row across the tree's whole width, in screen coordinates.
  const QRect cell = visualRect(model()->index(int(row), 0));
  const QPoint rowTop = viewport()->mapToGlobal(cell.topLeft());
  const QPoint treeLeft = mapToGlobal(QPoint(0, 0));
  // Left edge and width come from the tree, top and height from the row.
  previewBallon_->SetPoint(Coordinates::sRect{treeLeft.x(), rowTop.y(), width(), cell.height()}, true);
  previewBallon_->ShowPreview(std::move(file));
}

int64_t FolderViewerDirTree::RowAt(int64_t x, int64_t y) const {
  const QModelIndex index = indexAt(QPoint(int(x), int(y)));
  return index.isValid() ? index.row() : -1;
}

void FolderViewerDirTree::RepaintRow(int64_t row) {
  // A remembered row can lie past the end once the list has become shorter.
  if (row < 0 || row >= RowCount()) return;
  viewport()->update(visualRect(model()->index(int(row), 0)));
}

void FolderViewerDirTree::CloseBallon() {
  if (!previewBallon_) return;
  BallonViewer* balloon = previewBallon_;
  // Cleared before closing, so that a call set off by close finds no balloon. The deletion waits
  // for the event loop, since this can run inside a pointer event.
  previewBallon_ = nullptr;
  balloon->close();
  balloon->deleteLater();
}

void FolderViewerDirTree::CancelWatcher() {
  if (!mouseStopWatcher_) return;
  mouseStopWatcher_->Cancel();
  mouseStopWatcher_ = nullptr;
}
