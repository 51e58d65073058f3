/*
 * Keeps a tab's entries in a vector and moves through them by changing an index. Once constructed,
 * the vector holds at least one entry and the index points into it; Archive and ClearHistory use
 * the current entry untested and rely on this. Back and Prev step through Jump, which clamps, and
 * new entries come from MakeStatus, which throws instead of returning null.
 */
#include "viewer/ItemStatusStack.h"

#include "core/Exceptions.h"

#include <algorithm>

ItemStatusStack::ItemStatusStack(std::shared_ptr<ItemStatusProvider> provider)
    : StProvider(std::move(provider)) {
  if (!StProvider)
    throw NilObjectException(QStringLiteral("ItemStatusStack without provider"));
  StatusArr.push_back(MakeStatus());
  Index = 0;
}

std::shared_ptr<ItemStatus> ItemStatusStack::MakeStatus() const {
  std::shared_ptr<ItemStatus> entry = StProvider->NewStatus();
  if (!entry)
    throw NilObjectException(QStringLiteral("ItemStatusProvider made no entry"));
  return entry;
}

std::shared_ptr<ItemStatus> ItemStatusStack::CrStatus() const { return GetAt(Index); }

bool ItemStatusStack::IsEnableBack() const { return Index > 0; }

bool ItemStatusStack::IsEnablePrev() const { return Index < static_cast<int64_t>(StatusArr.size()) - 1; }

void ItemStatusStack::Back() { Jump(Index - 1); }

void ItemStatusStack::Jump(int64_t position) {
  const int64_t last = static_cast<int64_t>(StatusArr.size()) - 1;
  // With three entries, Jump(7) gives 2 and Jump(-1) gives 0, so Back and Prev do nothing at the
  // ends.
  Index = std::max<int64_t>(std::min(position, last), 0);
}

void ItemStatusStack::Prev() { Jump(Index + 1); }

void ItemStatusStack::NewStatus() {
  const std::shared_ptr<ItemStatus> current = CrStatus();
  // Made and initialised before the history is touched, so an exception up to here leaves the
  // forward entries in place.
  std::shared_ptr<ItemStatus> entry = MakeStatus();
  entry->InitAppearance(current);
  // With five entries and Index 1, this keeps two, the push makes three, and Prev moves to 2.
  StatusArr.resize(static_cast<size_t>(Index + 1));
  StatusArr.push_back(std::move(entry));
  Prev();
}

void ItemStatusStack::ClearHistory() {
  // This copy keeps the current entry alive through the clear.
  std::shared_ptr<ItemStatus> current = CrStatus();
  StatusArr.clear();
  StatusArr.push_back(std::move(current));
  Jump(0);
}

std::shared_ptr<ItemStatus> ItemStatusStack::GetAt(int64_t position) const {
  if (position < 0 || position >= static_cast<int64_t>(StatusArr.size()))
    return nullptr;
  return StatusArr[static_cast<size_t>(position)];
}

QString ItemStatusStack::NameOf(const std::shared_ptr<ItemStatus>& entry) {
  if (!entry)
    return QString();
  QString name = entry->GetDisplayName();
  const QString info = entry->GetInfoText();
  if (!info.isEmpty())
    name += QStringLiteral(" - ") + info;
  return name;
}

QString ItemStatusStack::Name(int64_t position) const {
  // -1 has to be caught here because GetAt returns null for it, which would give an empty name.
  return NameOf(position == -1 ? CrStatus() : GetAt(position));
}

QStringList ItemStatusStack::Names() const {
  QStringList names;
  for (const auto& entry : StatusArr)
    names << NameOf(entry);
  return names;
}

QString ItemStatusStack::DebugText(const QString& className, const QString& arrayName, const QStringList& parts,
                                   int64_t index) {
  const QString cr(QChar(13));
  return QStringLiteral("[") + className + QLatin1Char(' ') + cr + arrayName + QLatin1Char(':') +
         parts.join(cr + QLatin1Char(',')) + cr + QStringLiteral("Index:") + QString::number(index) + QLatin1Char(']');
}

QString ItemStatusStack::DebugString() const {
  QStringList parts;
  for (const auto& entry : StatusArr)
    parts << entry->GetDebugString();
  return DebugText(QStringLiteral("ItemStatusStack"), QStringLiteral("StatusArr"), parts, Index);
}

QByteArray ItemStatusStack::Archive() { return CrStatus()->Archive(); }

void ItemStatusStack::InitWithArchive(const QByteArray& archive) {
  // Restored outside the history, which is replaced only after InitWithArchive has returned
  // without throwing.
  std::shared_ptr<ItemStatus> entry = MakeStatus();
  entry->InitWithArchive(archive);
  StatusArr.clear();
  StatusArr.push_back(std::move(entry));
  Index = 0;
}
