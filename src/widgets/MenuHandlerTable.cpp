/*
 * Keeps the handlers in a list searched from the front without regard to letter case. Both kinds
 * of handler are stored in the indexed form, so one lookup serves them all. Availability tests are
 * stored unasked and run at each FindIndexed or IsUnavailable call, so an answer can change
 * between calls.
 */
#include "widgets/MenuHandlerTable.h"

#include <utility>

void MenuHandlerTable::Add(const QString& name, Handler handler, Availability available) {
  IndexedHandler indexed;
  // An empty handler stays empty; wrapped, it would pass for a present one and throw when called.
  if (handler)
    indexed = [handler = std::move(handler)](int64_t) { return handler(); };
  Add(name, std::move(indexed), std::move(available));
}

void MenuHandlerTable::Add(const QString& name, IndexedHandler handler, Availability available) {
  for (Entry& entry : entries_) {
    if (entry.name.compare(name, Qt::CaseInsensitive) == 0) {
      entry.handler = std::move(handler);
      entry.available = std::move(available);
      return;
    }
  }
  entries_.push_back(Entry{name, std::move(handler), std::move(available)});
}

bool MenuHandlerTable::AddFrom(const MenuHandlerTable& other, const QString& name) {
  const Entry* entry = other.Lookup(name);
  // An unavailable handler is copied as well, since its test goes with it.
  if (!entry || !entry->handler) return false;
  Add(name, entry->handler, entry->available);
  return true;
}

const MenuHandlerTable::Entry* MenuHandlerTable::Lookup(const QString& name) const {
  for (const Entry& entry : entries_)
    if (entry.name.compare(name, Qt::CaseInsensitive) == 0) return &entry;
  return nullptr;
}

MenuHandlerTable::Handler MenuHandlerTable::Find(const QString& name) const {
  const Entry* entry = Lookup(name);
  if (!entry || !entry->handler) return {};
  // Availability is not looked at here, unlike in FindIndexed.
  return [handler = entry->handler] { return handler(-1); };
}

MenuHandlerTable::IndexedHandler MenuHandlerTable::FindIndexed(const QString& name) const {
  const Entry* entry = Lookup(name);
  if (!entry || !entry->handler || (entry->available && !entry->available())) return {};
  return entry->handler;
}

bool MenuHandlerTable::IsUnavailable(const QString& name) const {
  const Entry* entry = Lookup(name);
  // Not the opposite of Has: both are false for an unlisted name.
  return entry && entry->handler && entry->available && !entry->available();
}

QStringList MenuHandlerTable::Names() const {
  QStringList names;
  for (const Entry& entry : entries_) names.append(entry.name);
  return names;
}
