#include "tasks/AppQuitLocker.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex& TableMutex() {
  static std::mutex mutex;
  return mutex;
}

// Guarded by TableMutex.
std::vector<std::weak_ptr<AppQuitLocker>>& Table() {
  static std::vector<std::weak_ptr<AppQuitLocker>> table;
  return table;
}

}  // namespace

void AppQuitLocker::Init() {
  // Constructs the registry's statics now rather than on the first token.
  std::lock_guard lock(TableMutex());
  Table();
}

std::shared_ptr<AppQuitLocker> AppQuitLocker::Create(const QString& name) {
  auto token = std::make_shared<AppQuitLocker>(Made(), name);
  std::lock_guard lock(TableMutex());
  Table().push_back(token);
  return token;
}

int64_t AppQuitLocker::Count() {
  std::lock_guard lock(TableMutex());
  return std::count_if(Table().begin(), Table().end(),
                       [](const std::weak_ptr<AppQuitLocker>& t) { return !t.expired(); });
}

AppQuitLocker::~AppQuitLocker() {
  // This token's own entry has already expired when its destructor runs.
  std::lock_guard lock(TableMutex());
  std::erase_if(Table(), [](const std::weak_ptr<AppQuitLocker>& t) { return t.expired(); });
}
