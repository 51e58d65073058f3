#include "widgets/MenuHandlerTable.h"

void MenuHandlerTable::Add(const QString& name, Handler handler) {
  for (auto& [existing, current] : entries_) {
    if (existing.compare(name, Qt::CaseInsensitive) == 0) {
      current = std::move(handler);
      return;
    }
  }
  entries_.emplace_back(name, std::move(handler));
}

MenuHandlerTable::Handler MenuHandlerTable::Find(const QString& name) const {
  for (const auto& [existing, handler] : entries_)
    if (existing.compare(name, Qt::CaseInsensitive) == 0) return handler;
  return {};
}

QStringList MenuHandlerTable::Names() const {
  QStringList names;
  for (const auto& entry : entries_) names.append(entry.first);
  return names;
}
