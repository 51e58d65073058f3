/*
 * Backs a flat list view with one vector of rows: Resize sets how many there are, the setters fill
 * them in, and data hands them to the view. Access by row number goes through At, which checks the
 * range.
 */
#include "panels/FolderListRows.h"

#include <algorithm>

FolderListRows::FolderListRows(QObject* parent) : QAbstractListModel(parent) {}

// A valid parent is itself a row, and rows here have no children.
int FolderListRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant FolderListRows::data(const QModelIndex& index, int role) const {
  const Row* row = index.isValid() ? At(index.row()) : nullptr;
  if (!row) return {};
  switch (role) {
    case Qt::DisplayRole: return row->text;
    case Qt::DecorationRole: return row->icon.isNull() ? QVariant() : QVariant(row->icon);
    case Qt::UserRole: return QVariant::fromValue(row->tag);
    default: return {};
  }
}

void FolderListRows::Resize(int64_t count) {
  const int64_t now = Count();
  count = std::max<int64_t>(0, count);
  if (count < now) {
    // Both bounds are inclusive: going from 5 rows to 3 removes rows 3 to 4. Qt must be told
    // before the vector changes.
    beginRemoveRows(QModelIndex(), int(count), int(now - 1));
    rows_.resize(size_t(count));
    endRemoveRows();
  } else if (count > now) {
    beginInsertRows(QModelIndex(), int(now), int(count - 1));
    rows_.resize(size_t(count));
    endInsertRows();
  }
}

// The pointer is good only until the next Resize, which may move the rows.
FolderListRows::Row* FolderListRows::At(int64_t row) {
  return row >= 0 && row < Count() ? &rows_[size_t(row)] : nullptr;
}

const FolderListRows::Row* FolderListRows::At(int64_t row) const {
  return row >= 0 && row < Count() ? &rows_[size_t(row)] : nullptr;
}

QString FolderListRows::Text(int64_t row) const {
  const Row* r = At(row);
  return r ? r->text : QString();
}

void FolderListRows::SetText(int64_t row, const QString& text) {
  if (Row* r = At(row)) r->text = text;
}

QImage FolderListRows::Icon(int64_t row) const {
  const Row* r = At(row);
  return r ? r->icon : QImage();
}

uint64_t FolderListRows::Tag(int64_t row) const {
  const Row* r = At(row);
  return r ? r->tag : 0;
}

bool FolderListRows::HasIconFor(int64_t row, const std::shared_ptr<OrvelFile>& item, uint64_t changes) const {
  const Row* r = At(row);
  // A destroyed item locks to null, so a new item reusing its address does not match the old icon.
  return r && !r->icon.isNull() && r->tag == changes && r->iconItem.lock() == item;
}

void FolderListRows::SetIcon(int64_t row, const QImage& icon, const std::shared_ptr<OrvelFile>& item,
                             uint64_t changes) {
  if (Row* r = At(row)) {
    r->icon = icon;
    r->tag = changes;
    // Held weakly, so a row does not keep its item alive.
    r->iconItem = item;
  }
}
