#pragma once
// The preferences window's page list: a self-painted single column of rows of one height, each a
// caption with an optional icon. A press selects the row under it (a press below the last row
// selects none); the selected row is drawn over the selected-row picture in white.
//
// Its rows and selection are a GradeListModel. The list raises Open once when its owner opens
// it (after the row height default is applied) and Change whenever a selection is stored.
// Setting Model().ListIndex directly selects without a repaint or a Change.
//
// Main thread only.
#include "prefs/GradeListModel.h"

#include <QWidget>

class GradeList : public QWidget {
  Q_OBJECT

 public:
  explicit GradeList(QWidget* parent = nullptr);

  GradeListModel& Model() { return model_; }
  const GradeListModel& Model() const { return model_; }
  int64_t ListIndex() const { return model_.ListIndex; }
  int64_t Count() const { return model_.Count(); }

  void AddRow(const QString& text, const QImage& icon = QImage());
  // Stores the selection (see GradeListModel::SelectAtIndex); when it stored one, repaints and
  // raises Change.
  void SelectAtIndex(int64_t index);
  // The owner's opening step: applies the row height default, then raises Open.
  void RunOpen();
  void Redraw() { update(); }

 signals:
  void Open();
  void Change();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void PlotRow(int64_t row, QPainter& painter, const QRect& area) const;

  GradeListModel model_;
};
