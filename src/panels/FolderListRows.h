#pragma once
// The rows of the side folder list: one per item of the folder, row r standing for item r + 1.
// A row holds what its last drawing filled in: the item's name, its icon, the item's count of
// changes (OrvelFile::Changes) the icon was made at (the row tag, Qt::UserRole) and the item it
// was made for. Rows are only added or removed at the end; filling a row in announces nothing, because
// it happens while the row is being drawn.
//
// Main thread only.
#include <QAbstractListModel>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class OrvelFile;

class FolderListRows : public QAbstractListModel {
 public:
  explicit FolderListRows(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // DisplayRole: the name; DecorationRole: the icon; UserRole: the row tag.
  QVariant data(const QModelIndex& index, int role) const override;

  int64_t Count() const { return int64_t(rows_.size()); }
  // Removes rows from the end or adds empty ones there until there are count; the rows kept
  // are not touched.
  void Resize(int64_t count);

  // Out-of-range rows read as empty and ignore writes.
  QString Text(int64_t row) const;
  void SetText(int64_t row, const QString& text);
  QImage Icon(int64_t row) const;
  uint64_t Tag(int64_t row) const;
  // Whether the row's icon was made for this item at this count of changes.
  bool HasIconFor(int64_t row, const std::shared_ptr<OrvelFile>& item, uint64_t changes) const;
  void SetIcon(int64_t row, const QImage& icon, const std::shared_ptr<OrvelFile>& item, uint64_t changes);

 private:
  struct Row {
    QString text;
    QImage icon;
    uint64_t tag = 0;
    std::weak_ptr<OrvelFile> iconItem;
  };
  Row* At(int64_t row);
  const Row* At(int64_t row) const;

  std::vector<Row> rows_;
};
