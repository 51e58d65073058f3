#pragma once
// The directory tree of the folder browser's side bar: the volumes and folders of MivoDirTree in
// the colours, font and size of the style "app.folderView.dirList", and a preview balloon.
//
// The balloon: when the pointer enters the list, a watcher waits for it to rest (checked every
// 250 ms, given up after 10 s). At the first rest the tree enters balloon mode: a balloon
// beside the row under the pointer shows a preview of that row's folder and follows the
// pointer from row to row, closing while the pointer is over no row, until the pointer leaves
// the list. The row under the pointer is framed while in balloon mode.
//
// Coordinates of ShowBallon, UpdateBallon and the mouse handlers are the list viewport's.
// Main thread only; the tree owns its watcher and its balloon.
#include "widgets/BallonViewer.h"  // PreviewBallon() reads the QPointer inline
#include "widgets/MivoDirTree.h"

#include <QColor>
#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <memory>

class MouseWatcher;
class OrvelStyleGraphics;

class FolderViewerDirTree : public MivoDirTree {
 public:
  explicit FolderViewerDirTree(QWidget* parent = nullptr);
  ~FolderViewerDirTree() override;

  // The drawing object of "app.folderView.dirList", made on the first call.
  std::shared_ptr<OrvelStyleGraphics> StyleGraphics();
  // Enters balloon mode at the pointer's last position over the list.
  void ShowBallon();
  // Moves balloon mode to (x, y): frames the row there and shows its folder in the balloon.
  void UpdateBallon(int64_t x, int64_t y);
  // Whether the owner handles the event of that name. The painting and pointer events are the
  // tree's own, so the owner never does.
  bool IsEventImplemented(const QString& name) const override;

  // The pointer handlers (also the tests' way in).
  void MouseEnter();
  void MouseExit();
  void MouseMove(int64_t x, int64_t y);

  QColor FillColor = Qt::black;
  QColor TextColor = Qt::black;
  // The row framed while in balloon mode; -1 for none.
  int64_t FocusRowIndex() const { return focusRowIndex_; }
  bool ShouldShowBallon() const { return shouldShowBallon_; }
  MivoFolderTreeListItem::Ptr LastPreviewItem() const { return lastPreviewItem_; }
  BallonViewer* PreviewBallon() const { return previewBallon_; }
  const std::shared_ptr<MouseWatcher>& MouseStopWatcher() const { return mouseStopWatcher_; }

  // The watcher's rules.
  static constexpr int kRestPeriodMs = 250;
  static constexpr int64_t kRestTimeoutMs = 10000;

 protected:
  void RaiseOpen() override;
  bool CellBackgroundPaintEvent(QPainter& g, int64_t row, int column, const QRect& cell) override;
  bool CellTextPaintEvent(QPainter& g, int64_t row, int column, int x, int y) override;
  // The icon or the whole text line (its descent included: underscores), with a margin.
  int RowHeight() const override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void CloseBallon();
  void CancelWatcher();
  // Invalidates a row's column-0 cell; rows out of range are passed over.
  void RepaintRow(int64_t row);
  int64_t RowAt(int64_t x, int64_t y) const;

  std::shared_ptr<OrvelStyleGraphics> sg_;
  MivoFolderTreeListItem::Ptr lastPreviewItem_;
  QPointer<BallonViewer> previewBallon_;
  int64_t focusRowIndex_ = -1;
  std::shared_ptr<MouseWatcher> mouseStopWatcher_;
  bool shouldShowBallon_ = false;
  // The pointer's last position over the list (viewport coordinates).
  QPoint lastPointer_;
};
