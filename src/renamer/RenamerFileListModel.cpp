/*
 * Copies a rename job into table rows and sums up its diagnostics as an icon and a line of text.
 * Reload is the one place that fills the rows, and the view then reads them through data without
 * touching the job, so later changes to the job show only after another Reload. The status
 * functions do the opposite: they read the job or entry directly at each call. Both sides rate an
 * entry by its worst diagnostic type.
 */
#include "renamer/RenamerFileListModel.h"

#include "core/FileNameText.h"
#include "renamer/Renamer.h"
#include "renamer/RenamerText.h"
#include "widgets/AppResources.h"

#include <algorithm>

void RenamerFileListModel::Reload(const Renamer* job) {
  // The rows may change only between the begin and end calls, which tell attached views to drop
  // their indexes and read everything again.
  beginResetModel();
  rows_.clear();
  if (job) {
    for (int64_t i = 0; i < job->Count(); ++i) {
      const std::shared_ptr<RenamerEntry> entry = job->GetEntryAtIndex(i);
      // Bytes a name keeps from outside UTF-8 show as U+FFFD.
      rows_.push_back(
          {WorstType(*entry), FileNameText::Shown(entry->GetOrgName()), FileNameText::Shown(entry->GetNewName())});
    }
  }
  endResetModel();
}

int RenamerFileListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent means a cell, and the cells of a table have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RenamerFileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant RenamerFileListModel::data(const QModelIndex& index, int role) const {
  // An index from before a Reload may lie past the end of a shorter list; it gets an empty value.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& row = rows_[static_cast<size_t>(index.row())];
  switch (index.column()) {
    case 0:
      if (role == Qt::DecorationRole) return RowIcon(row.worst);
      if (role == Qt::UserRole) return QVariant::fromValue<qint64>(row.worst);
      return {};
    case 1:
      return role == Qt::DisplayRole ? QVariant(row.oldName) : QVariant();
    case 2:
      return role == Qt::DisplayRole ? QVariant(row.newName) : QVariant();
    default:
      return {};
  }
}

QVariant RenamerFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Row headers and the other roles get Qt's defaults, which number the rows from 1.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  switch (section) {
    case 0:
      return QStringLiteral("エラー");
    case 1:
      return QStringLiteral("適用前");
    case 2:
      return QStringLiteral("適用後");
    default:
      return {};
  }
}

int64_t RenamerFileListModel::WorstType(const RenamerEntry& entry) {
  int64_t worst = 0;
  for (int64_t i = 0; i < entry.CountError(); ++i) worst = std::max(worst, entry.GetError(i)->Type());
  return worst;
}

// Takes two passes, since the threshold for counting depends on the worst type. With rows whose
// worst types are 3, 2, 1 and 0, the worst is 3, the threshold is 2 and the count is 2. If the
// worst is 1, only rows of type 1 count.
RenamerFileListModel::Status RenamerFileListModel::ListStatus(const Renamer& job) {
  int64_t worst = 0;
  for (int64_t i = 0; i < job.Count(); ++i) worst = std::max(worst, WorstType(*job.GetEntryAtIndex(i)));
  // Errors count the rows with a warning or worse; a row with notices only is no error.
  const int64_t counted = std::min<int64_t>(worst, 2);
  int64_t count = 0;
  for (int64_t i = 0; i < job.Count(); ++i)
    if (WorstType(*job.GetEntryAtIndex(i)) >= counted) ++count;
  const QString n = QString::number(count);
  switch (worst) {
    case 1:
      return {1, n + QStringLiteral("項目が補足情報を出力しました。念のためリストを確認してください。")};
    case 2:
      return {2, n + QStringLiteral("項目でエラーが検出されました。そのまま実行して問題がないか、リストを確認してください。")};
    case 3:
      return {3, n + QStringLiteral("項目でエラーが検出されました。×アイコンの項目にはスクリプトの適用ができません。")};
    // With nothing above a notice the threshold is 0 and the count covers all rows, so the text
    // leaves it out.
    default:
      return {0, QStringLiteral("エラーはありません")};
  }
}

RenamerFileListModel::Status RenamerFileListModel::EntryStatus(const RenamerEntry& entry) {
  Status status{0, QStringLiteral("この項目にエラーはありません。")};
  // From the last to the first, so that among equals the first reported wins.
  for (int64_t i = entry.CountError() - 1; i >= 0; --i) {
    const RenamerError* err = entry.GetError(i);
    // With types 2, 3, 3 the last entry sets 3, the middle one replaces it as an equal, and the
    // first is too low, so the middle message stays. A lone notice also replaces the default text,
    // with the type still 0.
    if (err->Type() >= status.type) status = {err->Type(), err->Msg()};
  }
  return status;
}

QImage RenamerFileListModel::RowIcon(int64_t type) {
  switch (type) {
    case 1:
      return AppResources::RenamerUI_ImgInfo16();
    case 2:
      return AppResources::RenamerUI_ImgWarn16();
    case 3:
      return AppResources::RenamerUI_ImgStop16();
    default:
      return AppResources::RenamerUI_ImgOK16();
  }
}

QImage RenamerFileListModel::StatusIcon(int64_t type) {
  switch (type) {
    case 1:
      return AppResources::RenamerUI_ImgInfo();
    case 2:
      return AppResources::RenamerUI_ImgWarn();
    case 3:
      return AppResources::RenamerUI_ImgStop();
    default:
      return AppResources::RenamerUI_ImgOk();
  }
}
