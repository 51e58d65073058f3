#include "browser/FolderViewerSep.h"

#include "themes/OrvelStyle.h"
#include "widgets/AppResources.h"

#include <QPainter>

#include <algorithm>
#include <optional>

namespace {

// The cursor of a slot, or the arrow for a slot that holds none.
void ApplySepCursor(QWidget* widget, const std::optional<QCursor>& cursor) {
  if (cursor)
    widget->setCursor(*cursor);
  else
    widget->unsetCursor();
}

}  // namespace

FolderViewerSep::FolderViewerSep(QWidget* parent) : DragableCanvas(parent) {}

void FolderViewerSep::showEvent(QShowEvent* event) {
  DragableCanvas::showEvent(event);
  if (opened_) return;
  opened_ = true;
  Event_Open();
}

void FolderViewerSep::Event_Open() {
  const std::shared_ptr<OrvelStyle> style = OrvelStyle::StyleForPackage(kStylePackage);
  FillColor = style->PropColor(QStringLiteral("fillColor"));
  LineColor = style->PropColor(QStringLiteral("lineColor"));
  LineWidth = style->PropInteger(QStringLiteral("lineWidth"));
  ApplySepCursor(this, AppResources::HandCURS());
  if (Open) Open();
}

void FolderViewerSep::mousePressEvent(QMouseEvent* event) {
  ApplySepCursor(this, AppResources::GravCURS());
  DragableCanvas::mousePressEvent(event);
}

void FolderViewerSep::mouseReleaseEvent(QMouseEvent* event) {
  // The base raises MouseUp only for a press the owner took; the rest cursor comes back always.
  ApplySepCursor(this, AppResources::HandCURS());
  DragableCanvas::mouseReleaseEvent(event);
}

void FolderViewerSep::paintEvent(QPaintEvent*) {
  QPainter g(this);
  Paint(g, width(), height());
}

void FolderViewerSep::Paint(QPainter& g, int width, int height) const {
  const bool vertical = width < height;
  g.setRenderHint(QPainter::Antialiasing, false);
  g.fillRect(0, 0, width, height, FillColor);
  // A line of width w covers w pixels from its coordinate to the right (vertical) or down
  // (horizontal); a width below 1 draws no line.
  const int lw = static_cast<int>(std::clamp<int64_t>(LineWidth, 0, std::max(width, height)));
  if (lw > 0) {
    if (vertical) {
      g.fillRect(0, 0, lw, height, LineColor);
      g.fillRect(width - 1, 0, lw, height, LineColor);
    } else {
      g.fillRect(0, 0, width, lw, LineColor);
      g.fillRect(0, height - 1, width, lw, LineColor);
    }
  }
  const double s = std::min(width, height) - 4;
  if (s <= 0) return;
  g.setRenderHint(QPainter::Antialiasing, true);
  g.setPen(Qt::NoPen);
  g.setBrush(LineColor);
  g.drawEllipse(QRectF(width / 2.0 - s / 2.0, height / 2.0 - s / 2.0, s, s));
}
