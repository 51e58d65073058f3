#pragma once
// A window's or the application's menu handlers by item name: a handler answers whether it
// took the command. Members of an indexed item array pass their index; other items pass -1.
// Names are found without regard to letter case; adding a name already present replaces its
// handler in place, so the order of first addition stays.
//
// An entry may carry an availability test: a handler whose command needs a service that is not
// there (no print or filter module yet) is listed but unavailable; the dispatch then treats it
// as absent and the enabling pass keeps its item disabled. Main thread.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class MenuHandlerTable {
 public:
  using Handler = std::function<bool()>;
  using IndexedHandler = std::function<bool(int64_t index)>;
  using Availability = std::function<bool()>;

  void Add(const QString& name, Handler handler, Availability available = {});
  void Add(const QString& name, IndexedHandler handler, Availability available = {});
  // Adds other's handler of the name, with its availability test, under this spelling of the
  // name; false, adding nothing, when other has no handler of that name.
  bool AddFrom(const MenuHandlerTable& other, const QString& name);
  // The handler (called with index -1), or an empty function when the name has none.
  Handler Find(const QString& name) const;
  // The handler, or an empty function when the name has none or it is unavailable.
  IndexedHandler FindIndexed(const QString& name) const;
  // Whether the name has an available handler.
  bool Has(const QString& name) const { return bool(FindIndexed(name)); }
  // Whether the name is listed with a handler that is unavailable now.
  bool IsUnavailable(const QString& name) const;
  QStringList Names() const;

 private:
  struct Entry {
    QString name;
    IndexedHandler handler;
    Availability available;
  };
  const Entry* Lookup(const QString& name) const;

  std::vector<Entry> entries_;
};
