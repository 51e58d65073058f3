#pragma once
// The go-to-folder dialog on a folder window: a window-modal sheet. A typed text holding "/"
// completes a folder path against BaseDir, any other searches the history; Tab takes the
// selected row's path (plus "/") into the field. The selected folder's preview shows in a
// balloon beside its row, closed when the selection empties or the sheet closes. Main thread.
#include "search/WinHisSearch.h"
#include "widgets/BallonViewer.h"

#include <QPointer>


class WinHisSearchSheet : public WinHisSearch {
 public:
  explicit WinHisSearchSheet(QWidget* parent);
  ~WinHisSearchSheet() override;

  std::filesystem::path BaseDir;

  BallonViewer* PreviewBallon() const { return previewBallon_; }
  // The screen rectangle the balloon was last pointed at.
  QRect BalloonRect() const { return balloonRect_; }

 protected:
  std::vector<std::filesystem::path> Answer(const QString& text) override;
  void SelectionChanged(int row) override;
  void closeEvent(QCloseEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void CloseBalloon();

  QPointer<BallonViewer> previewBallon_;
  QRect balloonRect_;
};
