/*
 * Keeps a window's tabs as an ordered array of stacks plus the index of the current one. Lookups
 * of the current tab go through the bounds-checked GetAt, so an index with no tab behind it yields
 * null. Every operation that inserts, removes or moves tabs must correct the index in the same
 * call, since it is a bare position and does not follow its stack. Archiving writes that index
 * beside each stack's own archive, and loading rebuilds the stacks first and then fits the index
 * to them.
 */
#include "viewer/ItemStatusTable.h"

#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "core/Exceptions.h"

#include <algorithm>

namespace {

// The lower bound is applied last, so a count of 0 gives 0 and not -1. With 3 tabs, 7 becomes 2
// and -4 becomes 0.
int64_t Clamped(int64_t position, int64_t count) {
  return std::max<int64_t>(std::min(position, count - 1), 0);
}

}  // namespace

ItemStatusTable::ItemStatusTable(std::shared_ptr<ItemStatusProvider> provider)
    : StProvider(std::move(provider)) {
  StackArr.push_back(std::make_shared<ItemStatusStack>(StProvider));
  Index = 0;
}

std::shared_ptr<ItemStatusStack> ItemStatusTable::Checked(std::shared_ptr<ItemStatusStack> stack) {
  if (!stack)
    throw NilObjectException(QStringLiteral("ItemStatusTable: no stack"));
  return stack;
}

std::shared_ptr<ItemStatus> ItemStatusTable::CrStatus() const {
  const std::shared_ptr<ItemStatusStack> stack = CrStack();
  return stack ? stack->CrStatus() : nullptr;
}

std::shared_ptr<ItemStatusStack> ItemStatusTable::GetAt(int64_t position) const {
  if (position < 0 || position >= StackCount())
    return nullptr;
  return StackArr[static_cast<size_t>(position)];
}

void ItemStatusTable::ChangeStack(int64_t position) { Index = Clamped(position, StackCount()); }

QString ItemStatusTable::Name(int64_t /*position*/) const {
  const std::shared_ptr<ItemStatusStack> stack = CrStack();
  return stack ? stack->Name(-1) : QString();
}

QStringList ItemStatusTable::Names() const {
  QStringList names;
  for (const auto& stack : StackArr)
    names << stack->Name(-1);
  return names;
}

int64_t ItemStatusTable::InsertNewStack(bool select, int64_t position) {
  auto stack = std::make_shared<ItemStatusStack>(StProvider);
  // A position equal to the count also lands here as an append, so -1 and StackCount() do the
  // same.
  const int64_t at = (position >= 0 && position < StackCount()) ? position : StackCount();
  StackArr.insert(StackArr.begin() + at, std::move(stack));
  // A tab inserted at or before the current one pushes it right: with Index 1, inserting at 1
  // makes Index 2.
  if (select)
    Index = at;
  else if (Index >= at)
    ++Index;
  return at;
}

int64_t ItemStatusTable::InsertStack(std::shared_ptr<ItemStatusStack> stack, bool select, int64_t position) {
  // Checked before the placeholder tab goes in, so a null stack throws with the tabs unchanged.
  Checked(stack);
  const int64_t at = InsertNewStack(select, position);
  ReplaceStack(at, std::move(stack));
  return at;
}

void ItemStatusTable::ReplaceStack(int64_t position, std::shared_ptr<ItemStatusStack> stack) {
  Checked(stack);
  if (position < 0 || position >= StackCount())
    return;
  StackArr[static_cast<size_t>(position)] = std::move(stack);
}

void ItemStatusTable::RemoveStack(int64_t position) {
  if (position < 0 || position >= StackCount() || StackCount() == 1)
    return;
  StackArr.erase(StackArr.begin() + position);
  // The count is already the reduced one. The right neighbour slides into a removed current tab's
  // place; removing the current tab 2 of 3 selects 1.
  if (position == Index)
    Index = std::min(position, StackCount() - 1);
  else if (position < Index)
    --Index;
}

void ItemStatusTable::Order(int64_t from, int64_t to) {
  if (!GetAt(from) || !GetAt(to))
    return;
  std::shared_ptr<ItemStatusStack> moved = StackArr[static_cast<size_t>(from)];
  StackArr.erase(StackArr.begin() + from);
  // Here to counts positions after the erase, which is where the tab ends up: moving 0 to 2 turns
  // A B C into B C A.
  StackArr.insert(StackArr.begin() + to, std::move(moved));
  // Only tabs between the two positions shift, by one towards the gap.
  if (from == Index)
    Index = to;
  else if (from < Index && to >= Index)
    --Index;
  else if (from > Index && to <= Index)
    ++Index;
}

void ItemStatusTable::Order(const std::vector<std::shared_ptr<ItemStatusStack>>& stacks) {
  if (stacks.size() != StackArr.size())
    return;
  // Same size, and every own stack found once: the array is a permutation of the tabs.
  std::vector<bool> used(stacks.size(), false);
  for (const auto& own : StackArr) {
    bool found = false;
    for (size_t i = 0; i < stacks.size() && !found; ++i) {
      // A matched slot is not used again, so one stack in the argument cannot stand for two tabs.
      if (!used[i] && stacks[i] == own) {
        used[i] = true;
        found = true;
      }
    }
    if (!found)
      return;
  }
  // Fetched before the array is replaced, because Index still refers to the old order.
  const std::shared_ptr<ItemStatusStack> current = CrStack();
  StackArr = stacks;
  const auto it = std::find(StackArr.begin(), StackArr.end(), current);
  if (it != StackArr.end())
    Index = it - StackArr.begin();
}

QString ItemStatusTable::DebugString() const {
  QStringList parts;
  for (const auto& stack : StackArr)
    parts << stack->DebugString();
  return ItemStatusStack::DebugText(QStringLiteral("ItemStatusTable"), QStringLiteral("StackArr"), parts, Index);
}

QByteArray ItemStatusTable::Archive() {
  std::shared_ptr<Dictionary> dict = DictionaryServices::CreateSignedDict(*this);
  dict->SetValue(QStringLiteral("Index"), Index);
  for (int64_t i = 0; i < StackCount(); ++i)
    dict->SetValue(i, StackArr[static_cast<size_t>(i)]->Archive());
  return DictionaryServices::Dictionary_Description(dict);
}

void ItemStatusTable::InitWithArchive(const QByteArray& archive) {
  const std::shared_ptr<Dictionary> dict = DictionaryServices::Dictionary_InitDictWithArchive(archive);
  if (!dict)
    throw NilObjectException(QStringLiteral("ItemStatusTable: not a dictionary archive"));
  if (!dict->HasKey(int64_t{0}))
    return;
  StackArr.clear();
  // Reading ends at the first missing key: keys 0, 1 and 3 give at most two tabs.
  for (int64_t i = 0; dict->HasKey(i); ++i) {
    const QByteArray tab = dict->Value(i).ToText();
    if (tab.isEmpty())
      continue;
    auto stack = std::make_shared<ItemStatusStack>(StProvider);
    stack->InitWithArchive(tab);
    StackArr.push_back(std::move(stack));
  }
  // Clamped against the tabs actually rebuilt, as the stored index may lie beyond them.
  Index = Clamped(dict->Value(QStringLiteral("Index")).ToInt64(), StackCount());
}
