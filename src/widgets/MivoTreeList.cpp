/*
 * Ties the rows of the list box to shared tree nodes. AddItem is where a row gets its node, and
 * AddRow, AddFolder and row expansion all go through it. Expanding a row reads the node back from
 * the column-0 tag and adds its children, which may expand in turn. UpdateList compares rows with
 * their nodes and rebuilds a branch by collapsing and expanding it.
 */
#include "widgets/MivoTreeList.h"

#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/Numbers.h"

namespace {
// The node held by a tag, or none when the tag holds anything else.
MivoTreeListItem::Ptr NodeOf(const std::any& tag) {
  if (const auto* node = std::any_cast<MivoTreeListItem::Ptr>(&tag)) return *node;
  return nullptr;
}
}  // namespace

MivoTreeList::MivoTreeList(QWidget* parent, int columnCount) : SpringListBox(parent, columnCount) {}

bool MivoTreeList::IsEventImplemented(const QString& name) const {
  if (name == QLatin1String("Open")) return bool(Open);
  return SpringListBox::IsEventImplemented(name);
}

void MivoTreeList::showEvent(QShowEvent* event) {
  SpringListBox::showEvent(event);
  if (opened_) return;
  // Set before the event is raised, so a handler that hides and shows the list again does not
  // raise Open twice.
  opened_ = true;
  RaiseOpen();
}

void MivoTreeList::RaiseOpen() {
  if (Open) Open();
}

void MivoTreeList::AddItem(MivoTreeListItem::Ptr node) {
  if (!node) node = std::make_shared<MivoTreeListItem>(QStringLiteral("NewItem"));
  // The base versions are named explicitly: the overrides in this class create a node and call
  // AddItem, so a plain call would recurse without end.
  if (node->HasChild())
    HierListBox::AddFolder(node->Text);
  else
    HierListBox::AddRow(node->Text);
  // Taken before any expansion, which adds further rows.
  const int64_t row = LastIndex();
  SetCellTag(row, 0, node);
  // The cell tag must already be set here, because ExpandRowEvent finds the node through it and
  // would list no children for an empty tag.
  if (SaveExpanded && node->Expanded) SetExpanded(row, true);
  SetRowTag(row, node);
}

void MivoTreeList::AddRow(const QString& text) { AddItem(std::make_shared<MivoTreeListItem>(text)); }

void MivoTreeList::AddFolder(const QString& text) {
  auto node = std::make_shared<MivoTreeListItem>(text);
  node->SetHasChild(true);
  AddItem(node);
}

MivoTreeListItem::Ptr MivoTreeList::NodeOrThrow(int64_t row) const {
  const std::any& tag = CellTag(row, 0);
  if (!tag.has_value()) return nullptr;
  MivoTreeListItem::Ptr node = NodeOf(tag);
  if (!node) throw TypeMismatchException(QStringLiteral("The row's tag is not a tree list item"));
  return node;
}

void MivoTreeList::ExpandRowEvent(int64_t row) {
  // This shared pointer keeps the node, and with it the child array used below, alive while rows
  // are added.
  MivoTreeListItem::Ptr node = NodeOrThrow(row);
  if (!node) return;
  node->Expanded = true;
  // Adding a child may list that child's own children (SaveExpanded), never this array.
  const std::vector<MivoTreeListItem::Ptr>& children = node->ChildItems();
  for (size_t i = 0; i < children.size(); ++i) AddItem(children[i]);
}

void MivoTreeList::CollapseRowEvent(int64_t row) {
  if (MivoTreeListItem::Ptr node = NodeOrThrow(row)) node->Expanded = false;
}

MivoTreeListItem::Ptr MivoTreeList::GetItemForRow(int64_t row) const {
  if (row < 0 || row > RowCount() - 1) return nullptr;
  try {
    return NodeOf(CellTag(row, 0));
  } catch (...) {
    ErrMng::LogError(QStringLiteral("MivoTreeList"),
                     QStringLiteral("GetItemForRow: ") + ErrMng::ExceptionText(std::current_exception()));
    return nullptr;
  }
}

void MivoTreeList::UpdateList() {
  const int64_t t0 = Clock::Microseconds();
  MivoTreeListItem::Ptr pending;
  // The row count is read again on each pass because a rebuild changes it.
  for (int64_t row = 0; row <= RowCount() - 1; ++row) {
    MivoTreeListItem::Ptr node = NodeOf(CellTag(row, 0));
    if (!node) continue;
    if (pending) {
      // Rows up to the one remembered before the last rebuild are skipped.
      if (node != pending) continue;
      pending = nullptr;
    }
    if (Cell(row, 0).compare(node->Text, Qt::CaseInsensitive) != 0) SetCell(row, 0, node->Text);
    if (Expanded(row) && node->IsChildExpired()) {
      pending = nullptr;
      for (int64_t j = row + 1; j <= RowCount() - 1; ++j)
        if (MivoTreeListItem::Ptr below = NodeOf(CellTag(j, 0))) pending = below;
      // Collapsing drops the old child rows; expanding then runs ExpandRowEvent, which asks the
      // node for its current children and sets its Expanded flag again.
      SetExpanded(row, false);
      SetExpanded(row, true);
      if (!pending) break;
    }
  }
  const int64_t elapsed = Clock::Microseconds() - t0;
  // The clock counts microseconds, so only updates longer than 10 ms are logged; 12500 is passed
  // on as 12.5.
  if (elapsed > 10000)
    LogMng::AddToLog(QStringLiteral("MivoTreeList"),
                     QStringLiteral("Update:") + Numbers::Format(double(elapsed) / 1000.0, QStringLiteral("####.0")) +
                         QStringLiteral("ms"));
}
