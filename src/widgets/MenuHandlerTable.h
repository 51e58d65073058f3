#pragma once
// A window's or the application's menu handlers by item name: a handler answers whether it
// took the command. Names are found without regard to letter case; adding a name already
// present replaces its handler in place, so the order of first addition stays. Main thread.
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class MenuHandlerTable {
 public:
  using Handler = std::function<bool()>;

  void Add(const QString& name, Handler handler);
  // The handler, or an empty function when the name has none.
  Handler Find(const QString& name) const;
  QStringList Names() const;

 private:
  std::vector<std::pair<QString, Handler>> entries_;
};
