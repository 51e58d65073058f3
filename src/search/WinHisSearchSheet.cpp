/*
 * Adapts the search dialog to a sheet that completes paths as well as history and previews the
 * selection in a balloon. The base class drives it: Answer supplies the rows, and SelectionChanged
 * stores Result, enables OK and points the balloon at the row. CloseBalloon retires the balloon on
 * every way out, and the next selection makes a new one.
 */
#include "search/WinHisSearchSheet.h"

#include "files/OrvelFile.h"
#include "osbridge/BasicFileInfo.h"
#include "search/HistorySearch.h"
#include "search/PathUtil.h"
#include "widgets/BallonViewer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace fs = std::filesystem;

WinHisSearchSheet::WinHisSearchSheet(QWidget* parent) : WinHisSearch(parent, Form{QSize(457, 196), true, true, 0.35}) {
  setWindowModality(Qt::WindowModal);
  setWindowTitle(QStringLiteral("移動"));
  EditField1->setGeometry(20, 14, 417, 22);
  ListBox1->setGeometry(20, 35, 417, 103);
  PBOK->setGeometry(368, 158, 69, 20);
  PBcan->setGeometry(276, 158, 80, 20);
  PBBr->setGeometry(20, 156, 69, 20);
  FitButtons();
  HideList();
}

WinHisSearchSheet::~WinHisSearchSheet() { CloseBalloon(); }

std::vector<fs::path> WinHisSearchSheet::Answer(const QString& text) {
  // "docs/re" is completed against BaseDir, while "docs" is looked up in the history.
  if (text.contains(QLatin1Char('/'))) return PathUtil::SearchRelativePath(BaseDir, text);
  return HistorySearch::Search(text, QStringLiteral("auto"));
}

void WinHisSearchSheet::SelectionChanged(int row) {
  if (row < 0) {
    CloseBalloon();
    return;
  }
  const fs::path item = RowPath(row);
  if (!BasicFileInfo::IsFolderItemExist(item)) return;
  Result = item;
  PBOK->setEnabled(true);
  auto file = MakeFile<OrvelFile>(item);
  if (!previewBallon_) previewBallon_ = new BallonViewer(this);
  // Beside the row where it is seen now, scrolled or not.
  const QModelIndex first = ListBox1->indexAt(QPoint(1, 1));
  const int rowHeight = ListBox1->visualItemRect(ListBox1->topLevelItem(row)).height();
  const QPoint listTop = ListBox1->mapToGlobal(QPoint(0, 0));
  balloonRect_ = QRect(listTop.x(), listTop.y() + rowHeight * (row - (first.isValid() ? first.row() : 0)),
                       ListBox1->width(), rowHeight);
  previewBallon_->SetPoint({balloonRect_.x(), balloonRect_.y(), balloonRect_.width(), balloonRect_.height()}, true);
  previewBallon_->ShowPreview(std::move(file));
}

void WinHisSearchSheet::CloseBalloon() {
  if (!previewBallon_) return;
  BallonViewer* balloon = previewBallon_;
  // Cleared before close, so a nested call finds nothing left to close; deleteLater lets handlers
  // still running in the balloon finish.
  previewBallon_ = nullptr;
  balloon->close();
  balloon->deleteLater();
}

void WinHisSearchSheet::closeEvent(QCloseEvent* e) {
  CloseBalloon();
  WinHisSearch::closeEvent(e);
}

// The buttons hide the dialog rather than close it, so closeEvent alone would leave the balloon
// up.
void WinHisSearchSheet::hideEvent(QHideEvent* e) {
  CloseBalloon();
  WinHisSearch::hideEvent(e);
}
