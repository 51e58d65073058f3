#pragma once
// A hierarchical list box: a flat list of rows, each with a depth, an expandable flag, an
// expanded flag, cell texts and tags and a row tag, shown by a QTreeView without its own
// decoration. The box paints the indentation and the disclosure triangle itself.
//
// Rules the subclasses rely on:
// - rows added while ExpandRowEvent is handled become children of the expanding row, in the
//   order added (also when a child is expanded in turn);
// - collapsing a row removes its descendants;
// - row numbers count the rows present (there are no hidden rows);
// - any change of the selected row raises ChangeEvent.
// Main thread only.
#include <QPersistentModelIndex>
#include <QTreeView>

#include <any>
#include <cstdint>
#include <vector>

class HierListModel;

class HierListBox : public QTreeView {
 public:
  explicit HierListBox(QWidget* parent = nullptr, int columnCount = 1);
  ~HierListBox() override;

  int64_t RowCount() const;
  // The index of the row added last, -1 before any.
  int64_t LastIndex() const { return lastIndex_; }
  // Plain and expandable rows, at the end of the list or, during an expansion, under the
  // expanding row.
  virtual void AddRow(const QString& text);
  virtual void AddFolder(const QString& text);
  void RemoveRow(int64_t row);
  void DeleteAllRows();

  QString Cell(int64_t row, int column) const;
  void SetCell(int64_t row, int column, const QString& text);
  const std::any& CellTag(int64_t row, int column) const;
  void SetCellTag(int64_t row, int column, std::any tag);
  const std::any& RowTag(int64_t row) const;
  void SetRowTag(int64_t row, std::any tag);
  int RowDepth(int64_t row) const;
  bool RowIsFolder(int64_t row) const;

  bool Expanded(int64_t row) const;
  // Expanding a collapsed expandable row raises ExpandRowEvent; collapsing an expanded row
  // raises CollapseRowEvent and removes the descendants. Other calls change nothing.
  void SetExpanded(int64_t row, bool expanded);

  // The selected row, -1 for none. Selecting -1 clears the selection.
  int64_t ListIndex() const;
  void SetListIndex(int64_t row);

  // Height of the heading, whether shown or not, as the row lookups count it.
  static constexpr int kHeadingHeight = 20;
  // Pixels of indentation per level; the triangle sits in the last level's space.
  static constexpr int kIndent = 16;

 protected:
  virtual void ExpandRowEvent(int64_t row) { (void)row; }
  virtual void CollapseRowEvent(int64_t row) { (void)row; }
  virtual void ChangeEvent() {}
  // The cell hooks paint in the cell's own coordinates: the painter's window() is
  // (0, 0, cell width, cell height), clipped to it, and cell is that rectangle.
  // Paints a cell's background; True when it painted it (the list then draws no background of
  // its own, but still its selection). Asked too for the cells of the rows the list has room for
  // below its last row (row numbers from RowCount() on), which have no text.
  virtual bool CellBackgroundPaintEvent(QPainter& g, int64_t row, int column, const QRect& cell);
  // Paints a cell's text, after the background, the selection and the triangle; True when it
  // painted it, False for the list's own text. (x, y) is where the list would put the text:
  // its start after the indentation, and its baseline.
  virtual bool CellTextPaintEvent(QPainter& g, int64_t row, int column, int x, int y);
  // The height of every row; 0 leaves it to the style, which measures the text alone. A box
  // that paints more than the text in a row (an icon, a text lower than the line) gives its own.
  virtual int RowHeight() const { return 0; }

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class HierListDelegate;
  struct Expansion {
    int64_t row;   // the expanding row
    int64_t next;  // where its next child goes
  };
  void InsertRow(const QString& text, bool folder);
  void SelectionMaybeChanged();
  void RemoveRange(int64_t first, int64_t last);

  HierListModel* model_;
  int columns_;
  int64_t lastIndex_ = -1;
  std::vector<Expansion> expanding_;
  QPersistentModelIndex selected_;
  bool hadSelection_ = false;
};
