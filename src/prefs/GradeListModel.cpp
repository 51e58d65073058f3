#include "prefs/GradeListModel.h"

#include <cmath>

void GradeListModel::AddRow(const QString& text, const QImage& icon) {
  texts_.push_back(text);
  icons_.push_back(icon);
}

void GradeListModel::ApplyOpenDefaults() {
  if (DefaultRowHeight < 1) DefaultRowHeight = kFallbackRowHeight;
}

int64_t GradeListModel::RowAt(double y) const {
  const int64_t height = DefaultRowHeight < 1 ? kFallbackRowHeight : DefaultRowHeight;
  return static_cast<int64_t>(std::trunc(y / static_cast<double>(height)));
}

bool GradeListModel::SelectAtIndex(int64_t index) {
  // Compared with the index asked for, so asking for a row that does not exist while none is
  // selected stores -1 again and still counts as a change.
  if (index == ListIndex) return false;
  ListIndex = index >= 0 && index < Count() ? index : -1;
  return true;
}

GradeListModel::RowPlacement GradeListModel::Place(int64_t row, const QFontMetricsF& metrics) const {
  RowPlacement placement;
  const double height = static_cast<double>(DefaultRowHeight);
  const QImage& icon = Icon(row);
  placement.captionX = 10;
  if (!icon.isNull()) {
    placement.icon = QPointF(2, (height - icon.height()) * 0.5);
    placement.captionX = icon.width() + 12;
  }
  placement.baseline = static_cast<int>(std::trunc(metrics.ascent() + (height - metrics.height()) * 0.5));
  return placement;
}
