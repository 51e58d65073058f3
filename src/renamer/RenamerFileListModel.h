#pragma once
// The rows of a rename job's file list and what its status line says about them. The model is a
// snapshot of the job taken by Reload: column 0 the row's worst diagnostic (its 16-pixel icon as
// the decoration, the type under Qt::UserRole, no text), column 1 the present name, column 2 the
// new name. The status functions work on a job or an entry alone, so they are tested without a
// window. Main thread only.
#include <QAbstractTableModel>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class Renamer;
class RenamerEntry;

class RenamerFileListModel : public QAbstractTableModel {
 public:
  // What the status line shows: the type picks the icon, 0 for no problem.
  struct Status {
    int64_t type = 0;
    QString message;
    bool operator==(const Status&) const = default;
  };

  explicit RenamerFileListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // Takes the job's entries as they are now; a null job empties the list.
  void Reload(const Renamer* job);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The largest type among the entry's diagnostics; 0 without any.
  static int64_t WorstType(const RenamerEntry& entry);
  // The list-wide status: the worst type over all entries and how many entries have any
  // diagnostic at all.
  static Status ListStatus(const Renamer& job);
  // One entry's status: its most severe diagnostic, the first reported among equals.
  static Status EntryStatus(const RenamerEntry& entry);
  // The icons of a type (1 information, 2 warning, 3 stop, anything else OK).
  static QImage RowIcon(int64_t type);
  static QImage StatusIcon(int64_t type);

 private:
  struct Row {
    int64_t worst = 0;
    QString oldName;
    QString newName;
  };
  std::vector<Row> rows_;
};
