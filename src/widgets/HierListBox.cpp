/*
 * Shows a hierarchy as a flat table: the nesting lives only in each row's depth, and a row's
 * descendants are the deeper rows directly after it. Opening a folder calls ExpandRowEvent, during
 * which AddRow and AddFolder insert beneath that folder; closing it deletes the descendants, so
 * the contents are built anew at each opening. The delegate paints every cell by way of the box's
 * two paint hooks, and paintEvent then adds the cells that ListRowsBelow hands it. Mouse and
 * keyboard both toggle folders through SetExpanded.
 */
#include "widgets/HierListBox.h"

#include "core/Exceptions.h"
#include "widgets/ListRowsBelow.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QStyledItemDelegate>

// The rows behind the view; one Qt row per list row, no Qt children.
class HierListModel : public QAbstractTableModel {
 public:
  // texts and tags hold one entry per column, sized in InsertRow; the accessors index them relying
  // on that.
  struct Row {
    int depth = 0;
    bool folder = false;
    bool expanded = false;
    std::vector<QString> texts;
    std::vector<std::any> tags;
    std::any rowTag;
  };

  HierListModel(int columns, QObject* parent) : QAbstractTableModel(parent), columns_(columns) {}

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return rows[size_t(index.row())].texts[size_t(index.column())];
  }

  void Insert(int64_t at, Row row) {
    beginInsertRows({}, int(at), int(at));
    rows.insert(rows.begin() + at, std::move(row));
    endInsertRows();
  }
  // Both ends are inclusive. Closing a childless folder at row 4 asks for 5 to 4, which is empty
  // and must not reach beginRemoveRows.
  void Remove(int64_t first, int64_t last) {
    if (last < first) return;
    beginRemoveRows({}, int(first), int(last));
    rows.erase(rows.begin() + first, rows.begin() + last + 1);
    endRemoveRows();
  }
  void Clear() {
    beginResetModel();
    rows.clear();
    endResetModel();
  }
  void Changed(int64_t row) { emit dataChanged(index(int(row), 0), index(int(row), columns_ - 1)); }

  std::vector<Row> rows;

 private:
  int columns_;
};

namespace {

// Runs a hook with the painter moved to the cell's top-left corner and clipped to the cell;
// the painter's window() is the cell's size.
template <class Hook>
bool InCell(QPainter& p, const QRect& cell, Hook hook) {
  const QRect local(0, 0, cell.width(), cell.height());
  p.save();
  p.translate(cell.topLeft());
  // Window and viewport get the same rectangle below, so the mapping adds no scaling or shift to
  // the translation above.
  p.setClipRect(local, Qt::IntersectClip);
  p.setWindow(local);
  p.setViewport(local);
  const bool result = hook(p, local);
  p.restore();
  return result;
}

}  // namespace

// Paints the cell background (through the box), the indentation and the triangle, then the
// text: the box's own when it paints it, else the usual one.
class HierListDelegate : public QStyledItemDelegate {
 public:
  explicit HierListDelegate(HierListBox* box) : QStyledItemDelegate(box), box_(box) {}

  // A RowHeight() of 0 or less leaves the style's own height. As the box sets uniform row heights,
  // the view applies one row's height to all.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (const int height = box_->RowHeight(); height > 0) size.setHeight(height);
    return size;
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int64_t row = index.row();
    const int column = index.column();
    // This refers into the model's vector and is read again after the background hook, so the
    // paint hooks must not add or remove rows.
    const HierListModel::Row& r = box_->model_->rows[size_t(row)];
    const QRect cell = option.rect;
    const bool painted =
        InCell(*p, cell, [&](QPainter& g, const QRect& local) { return box_->CellBackgroundPaintEvent(g, row, column, local); });
    QStyleOptionViewItem opt(option);
    if (painted) opt.backgroundBrush = Qt::NoBrush;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    if (column == 0) {
      // Depth 0 still reserves one step for the triangle. At depth 2 the text area starts 3 *
      // kIndent from the cell's left edge and the triangle sits in the third step.
      const int indent = (r.depth + 1) * HierListBox::kIndent;
      if (!painted) {
        // The list's own background, the selection's above all, spans the whole row: the
        // indentation too, which the item drawn right of it leaves out.
        QStyleOptionViewItem strip(option);
        initStyleOption(&strip, index);
        strip.rect = QRect(option.rect.left(), option.rect.top(), indent, option.rect.height());
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &strip, p, option.widget);
      }
      if (r.folder) {
        const QRectF box(option.rect.left() + indent - HierListBox::kIndent, option.rect.top(), HierListBox::kIndent,
                         option.rect.height());
        const QPointF c = box.center();
        QPainterPath tri;
        if (r.expanded) {
          tri.moveTo(c.x() - 4, c.y() - 2);
          tri.lineTo(c.x() + 4, c.y() - 2);
          tri.lineTo(c.x(), c.y() + 3);
        } else {
          tri.moveTo(c.x() - 2, c.y() - 4);
          tri.lineTo(c.x() + 3, c.y());
          tri.lineTo(c.x() - 2, c.y() + 4);
        }
        tri.closeSubpath();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->fillPath(tri, option.palette.color(QPalette::Text));
        p->restore();
      }
      opt.rect.setLeft(option.rect.left() + indent);
    }

    // The item without its text first, so that a text the box paints lies over the selection.
    QStyleOptionViewItem item(opt);
    initStyleOption(&item, index);
    // initStyleOption sets the brush anew from the model, so clearing it on opt was not enough.
    if (painted) item.backgroundBrush = Qt::NoBrush;
    const QString text = item.text;
    item.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &item, p, option.widget);

    // Where the style puts the text: its margin inside the text area, the line centred.
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, option.widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const QFontMetrics metrics(item.font);
    // Both are relative to the cell, the origin InCell gives the hook, and y is the baseline. For
    // a text area 20 px high at the cell's top, a font height of 14 and an ascent of 11, y is 3 +
    // 11 = 14.
    const int x = area.left() + margin - cell.left();
    const int y = area.top() - cell.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    if (InCell(*p, cell, [&](QPainter& g, const QRect&) { return box_->CellTextPaintEvent(g, row, column, x, y); }))
      return;

    // The text alone: selection colours stay, but the panel is not filled a second time.
    item.text = text;
    item.backgroundBrush = Qt::NoBrush;
    item.icon = QIcon();
    item.features &= ~(QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator);
    item.state &= ~QStyle::State_HasFocus;
    // Only the highlight fill goes; clearing the selected state instead would also lose the
    // selected text colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      item.palette.setBrush(group, QPalette::Highlight, Qt::transparent);
    style->drawControl(QStyle::CE_ItemViewItem, &item, p, option.widget);
  }

 private:
  HierListBox* box_;
};

// Model and box clamp the column count alike to at least 1, which InsertRow needs to store its
// text in column 0.
HierListBox::HierListBox(QWidget* parent, int columnCount)
    : QTreeView(parent), model_(new HierListModel(std::max(1, columnCount), this)), columns_(std::max(1, columnCount)) {
  setModel(model_);
  setItemDelegate(new HierListDelegate(this));
  setRootIsDecorated(false);
  setHeaderHidden(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Connected after setModel, because that call gives the view a new selection model.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionMaybeChanged(); });
}

HierListBox::~HierListBox() = default;

void HierListBox::SelectionMaybeChanged() {
  // Rows added or removed above the selected row move it without changing which row it is.
  const QModelIndexList rows = selectionModel()->selectedRows();
  const QModelIndex now = rows.isEmpty() ? QModelIndex() : rows.first();
  // Nothing to report when no row was or is selected, or when the same row still is. Losing the
  // selection does count as a change.
  if (now.isValid() == hadSelection_ && (!now.isValid() || QModelIndex(selected_) == now)) return;
  // Both are stored before ChangeEvent, so a selection change made inside it is compared with the
  // new state.
  hadSelection_ = now.isValid();
  selected_ = now;
  ChangeEvent();
}

int64_t HierListBox::RowCount() const { return int64_t(model_->rows.size()); }

// Accepts 0 to count - 1, so an empty list rejects every row. The accessors use it for columns as
// well, before they index the vectors.
static void CheckRow(int64_t row, int64_t count) {
  if (row < 0 || row >= count) throw OutOfBoundsException(QStringLiteral("row %1 of %2").arg(row).arg(count));
}

// Outside an expansion the row goes to the end at depth 0. During one it goes to the innermost
// expanding folder's insertion point, one level deeper: for a folder at row 2 the first row lands
// at 3, the next at 4, keeping the order of the calls.
void HierListBox::InsertRow(const QString& text, bool folder) {
  HierListModel::Row r;
  r.folder = folder;
  r.texts.assign(size_t(columns_), QString());
  r.texts[0] = text;
  r.tags.resize(size_t(columns_));
  int64_t at = RowCount();
  if (!expanding_.empty()) {
    at = expanding_.back().next;
    r.depth = model_->rows[size_t(expanding_.back().row)].depth + 1;
    // Every open expansion whose insertion point lies at or after the new row moves down.
    for (Expansion& e : expanding_)
      if (e.next >= at) ++e.next;
  }
  model_->Insert(at, std::move(r));
  lastIndex_ = at;
}

void HierListBox::AddRow(const QString& text) { InsertRow(text, false); }
void HierListBox::AddFolder(const QString& text) { InsertRow(text, true); }

// The descendants go too: with depths 0, 1, 2, 1, 0, removing row 1 deletes rows 1 and 2 and stops
// at row 3, which has the same depth.
void HierListBox::RemoveRow(int64_t row) {
  CheckRow(row, RowCount());
  int64_t last = row;
  const int depth = model_->rows[size_t(row)].depth;
  while (last + 1 < RowCount() && model_->rows[size_t(last + 1)].depth > depth) ++last;
  RemoveRange(row, last);
}

void HierListBox::RemoveRange(int64_t first, int64_t last) {
  // A removed selected row leaves no selection; the view would otherwise select a neighbour.
  const int64_t selected = ListIndex();
  if (selected >= first && selected <= last) {
    // ChangeEvent runs from here, before the rows go, so a handler sees the old rows with no
    // selection.
    SetListIndex(-1);
    // Clearing the selection leaves the current index in place, so it is reset separately.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
  model_->Remove(first, last);
}

void HierListBox::DeleteAllRows() {
  // A model reset empties the selection without a selectionChanged signal, so ChangeEvent is not
  // raised from here.
  model_->Clear();
  lastIndex_ = -1;
}

QString HierListBox::Cell(int64_t row, int column) const {
  CheckRow(row, RowCount());
  CheckRow(column, columns_);
  return model_->rows[size_t(row)].texts[size_t(column)];
}

void HierListBox::SetCell(int64_t row, int column, const QString& text) {
  CheckRow(row, RowCount());
  CheckRow(column, columns_);
  model_->rows[size_t(row)].texts[size_t(column)] = text;
  model_->Changed(row);
}

// The reference points into the row's own storage; do not keep it across calls that add or remove
// rows. The same holds for RowTag.
const std::any& HierListBox::CellTag(int64_t row, int column) const {
  CheckRow(row, RowCount());
  CheckRow(column, columns_);
  return model_->rows[size_t(row)].tags[size_t(column)];
}

// Tags are not part of the standard drawing, so no repaint is requested; a paint hook that depends
// on one needs an update from its caller.
void HierListBox::SetCellTag(int64_t row, int column, std::any tag) {
  CheckRow(row, RowCount());
  CheckRow(column, columns_);
  model_->rows[size_t(row)].tags[size_t(column)] = std::move(tag);
}

const std::any& HierListBox::RowTag(int64_t row) const {
  CheckRow(row, RowCount());
  return model_->rows[size_t(row)].rowTag;
}

void HierListBox::SetRowTag(int64_t row, std::any tag) {
  CheckRow(row, RowCount());
  model_->rows[size_t(row)].rowTag = std::move(tag);
}

int HierListBox::RowDepth(int64_t row) const {
  CheckRow(row, RowCount());
  return model_->rows[size_t(row)].depth;
}

bool HierListBox::RowIsFolder(int64_t row) const {
  CheckRow(row, RowCount());
  return model_->rows[size_t(row)].folder;
}

bool HierListBox::Expanded(int64_t row) const {
  CheckRow(row, RowCount());
  return model_->rows[size_t(row)].expanded;
}

// Rows that are no folder, or already in the wanted state, return without an event. Opening sets
// the flag and lets ExpandRowEvent add the children; closing raises CollapseRowEvent while the
// children are still there and deletes them afterwards.
void HierListBox::SetExpanded(int64_t row, bool expanded) {
  CheckRow(row, RowCount());
  HierListModel::Row& r = model_->rows[size_t(row)];
  if (!r.folder || r.expanded == expanded) return;
  // The last use of r comes before the events, since rows added in them can reallocate the vector;
  // the depth is looked up afresh below.
  r.expanded = expanded;
  model_->Changed(row);
  if (expanded) {
    expanding_.push_back({row, row + 1});
    try {
      ExpandRowEvent(row);
    } catch (...) {
      // Without this pop, rows added later would still go under this folder instead of to the end.
      expanding_.pop_back();
      throw;
    }
    expanding_.pop_back();
  } else {
    CollapseRowEvent(row);
    // Measured after the event, so children it has already removed are not counted.
    int64_t last = row;
    const int depth = model_->rows[size_t(row)].depth;
    while (last + 1 < RowCount() && model_->rows[size_t(last + 1)].depth > depth) ++last;
    RemoveRange(row + 1, last);
  }
}

int64_t HierListBox::ListIndex() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void HierListBox::SetListIndex(int64_t row) {
  // Any row out of range, not only -1, clears the selection.
  if (row < 0 || row >= RowCount()) {
    if (selectionModel()->hasSelection()) selectionModel()->clearSelection();
    return;
  }
  const QModelIndex index = model_->index(int(row), 0);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Answering true drops the style's background brush and, in column 0, the panel drawn behind the
// indentation. paintEvent ignores the answer, and its row numbers come from ListRowsBelow, so an
// override should compare row with RowCount() before reading row data.
bool HierListBox::CellBackgroundPaintEvent(QPainter& g, int64_t row, int column, const QRect& cell) {
  (void)g, (void)row, (void)column, (void)cell;
  return false;
}

void HierListBox::paintEvent(QPaintEvent* event) {
  QTreeView::paintEvent(event);
  // The first row gives the height when there is one; an empty list falls back to RowHeight() and,
  // if that is not positive, to the font's line height.
  const int height = RowCount() > 0 ? rowHeight(model_->index(0, 0)) : RowHeight();
  QPainter p(viewport());
  ListRowsBelow::Paint(*this, event->rect(), height > 0 ? height : fontMetrics().height(), [&](int64_t row, const QRect& rect) {
    for (int column = 0; column < columns_; ++column) {
      const QRect cell(columnViewportPosition(column), rect.top(), columnWidth(column), rect.height());
      InCell(p, cell, [&](QPainter& g, const QRect& local) { return CellBackgroundPaintEvent(g, row, column, local); });
    }
  });
}

// x and y are where the text's baseline starts inside the cell. True keeps the delegate from
// drawing the usual text.
bool HierListBox::CellTextPaintEvent(QPainter& g, int64_t row, int column, int x, int y) {
  (void)g, (void)row, (void)column, (void)x, (void)y;
  return false;
}

void HierListBox::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid() && index.column() == 0 && event->button() == Qt::LeftButton) {
    const int64_t row = index.row();
    const QRect cell = visualRect(index);
    // Must match the layout in the delegate's paint: at depth 1 the triangle's step runs from
    // kIndent up to, but not including, 2 * kIndent from the cell's left edge. A click there
    // toggles the folder without reaching QTreeView, so it does not select the row.
    const int right = cell.left() + (RowDepth(row) + 1) * kIndent;
    const int x = event->position().toPoint().x();
    if (RowIsFolder(row) && x >= right - kIndent && x < right) {
      SetExpanded(row, !Expanded(row));
      event->accept();
      return;
    }
  }
  QTreeView::mousePressEvent(event);
}

void HierListBox::keyPressEvent(QKeyEvent* event) {
  const int64_t row = ListIndex();
  // With a row selected both keys are consumed even where SetExpanded does nothing, which keeps
  // QTreeView's own handling of them out; with no selection they reach it.
  if (row >= 0 && (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left)) {
    SetExpanded(row, event->key() == Qt::Key_Right);
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}
