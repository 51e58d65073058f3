#pragma once
// The rows and the selection of a GradeList, without a widget: a stack of rows of one height,
// each a caption with an optional icon, and at most one selected row (-1 for none). The widget
// paints and takes presses; this decides which row a press hits, what a selection stores and
// where a row's icon and caption go.
//
// A plain value; main thread, as its widget.
#include <QFontMetricsF>
#include <QImage>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <vector>

class GradeListModel {
 public:
  // The row height that a height below 1 becomes when the list opens.
  static constexpr int64_t kFallbackRowHeight = 36;

  // Where a row's parts go, relative to the row's top left corner.
  struct RowPlacement {
    QPointF icon;       // the icon's top left; meaningless without an icon
    int captionX = 0;   // the caption's left
    int baseline = 0;   // the caption's baseline
  };

  int64_t DefaultRowHeight = 0;
  int64_t ListIndex = 0;
  int64_t TextSize = 0;

  void AddRow(const QString& text, const QImage& icon = QImage());
  int64_t Count() const { return static_cast<int64_t>(texts_.size()); }
  const QString& Text(int64_t row) const { return texts_[static_cast<size_t>(row)]; }
  const QImage& Icon(int64_t row) const { return icons_[static_cast<size_t>(row)]; }

  // The opening step: a row height below 1 becomes kFallbackRowHeight.
  void ApplyOpenDefaults();
  // The row under a point y (truncated toward zero); may lie past the rows or be negative.
  int64_t RowAt(double y) const;
  // Stores a selection: index when it is a row, else -1. False, storing nothing, when index
  // already equals ListIndex; the owner then neither repaints nor raises a change.
  bool SelectAtIndex(int64_t index);
  // The icon and caption places of a row drawn with these metrics.
  RowPlacement Place(int64_t row, const QFontMetricsF& metrics) const;

 private:
  std::vector<QString> texts_;
  std::vector<QImage> icons_;
};
