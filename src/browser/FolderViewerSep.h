#pragma once
// A separator bar of the folder window's sidebar: a DragableCanvas painted as a face with two
// edge lines along its long sides and a grip dot in the middle. It is vertical when narrower
// than high, horizontal otherwise (a square one too).
//
// The colours and line width are read once, when the bar first shows, from the style
// "app.folderView.sep"; a later change of theme does not reach it. The cursor follows the
// application's cursor slots (HandCURS at rest, GravCURS while pressed); a slot without a
// cursor leaves the arrow. Presses, drags and releases reach the owner through the base's
// events. Main thread only.
#include "widgets/DragableCanvas.h"

#include <QColor>

#include <cstdint>
#include <functional>

class FolderViewerSep : public DragableCanvas {
 public:
  static inline const QString kStylePackage = QStringLiteral("app.folderView.sep");

  explicit FolderViewerSep(QWidget* parent = nullptr);

  QColor FillColor = Qt::black;
  QColor LineColor = Qt::black;
  int64_t LineWidth = 1;

  // Raised once, when the bar first shows, after it took its style.
  std::function<void()> Open;

  // Paints the bar into g over (0, 0, width, height) with the bar's colours.
  void Paint(QPainter& g, int width, int height) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Event_Open();

  bool opened_ = false;
};
