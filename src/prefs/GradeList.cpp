/*
 * Paints the rows of a GradeListModel and turns presses into selections. A press goes through
 * RowAt to SelectAtIndex, which repaints and raises Change only when the model stored something;
 * paintEvent then walks the rows and PlotRow draws each in its own coordinates. Nothing is painted
 * while the row height is below 1, which RunOpen corrects.
 */
#include "prefs/GradeList.h"

#include "widgets/AppResources.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

GradeList::GradeList(QWidget* parent) : QWidget(parent) {
  // Painted over whatever lies behind it; pages change by the mouse only.
  setAutoFillBackground(false);
  setFocusPolicy(Qt::NoFocus);
}

void GradeList::AddRow(const QString& text, const QImage& icon) {
  model_.AddRow(text, icon);
  Redraw();
}

void GradeList::SelectAtIndex(int64_t index) {
  if (!model_.SelectAtIndex(index)) return;
  Redraw();
  emit Change();
}

void GradeList::RunOpen() {
  model_.ApplyOpenDefaults();
  emit Open();
}

void GradeList::mousePressEvent(QMouseEvent* event) {
  // With rows 36 high, a press at y 80 gives 80 / 36 = 2.2, row 2. Pressing the selected row again
  // stores nothing and raises no Change.
  SelectAtIndex(model_.RowAt(event->position().y()));
  event->accept();
}

void GradeList::paintEvent(QPaintEvent*) {
  if (model_.DefaultRowHeight < 1) return;
  QPainter painter(this);
  const int height = static_cast<int>(model_.DefaultRowHeight);
  for (int64_t row = 0; row < model_.Count(); ++row) {
    const QRect area(0, static_cast<int>(row) * height, width(), height);
    // Clip, origin, font and pen are saved per row, so the white pen of the selected row does not
    // reach the next one.
    painter.save();
    painter.setClipRect(area);
    painter.translate(area.topLeft());
    PlotRow(row, painter, QRect(0, 0, area.width(), area.height()));
    painter.restore();
  }
}

void GradeList::PlotRow(int64_t row, QPainter& painter, const QRect& area) const {
  QFont font = QApplication::font();
  if (model_.TextSize > 0) font.setPixelSize(static_cast<int>(model_.TextSize));
  painter.setFont(font);
  painter.setPen(palette().color(QPalette::WindowText));
  if (row == model_.ListIndex) {
    // Only the picture's leftmost column is used, stretched over the row. Without the picture
    // the palette's highlight keeps the white caption readable.
    const QImage background = AppResources::PicLBRowImg();
    if (background.isNull())
      painter.fillRect(area, palette().color(QPalette::Highlight));
    else
      painter.drawImage(QRectF(area), background, QRectF(0, 0, 1, background.height()));
    painter.setPen(Qt::white);
  }
  const GradeListModel::RowPlacement place = model_.Place(row, QFontMetricsF(font));
  const QImage& icon = model_.Icon(row);
  if (!icon.isNull()) painter.drawImage(place.icon, icon);
  painter.drawText(QPointF(place.captionX, place.baseline), model_.Text(row));
}
