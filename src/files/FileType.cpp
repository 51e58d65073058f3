/*
 * Keeps one process-wide map from type name to shared FileType, locked for each Register and Find.
 */
#include "files/FileType.h"

#include <QHash>
#include <mutex>

namespace {

struct Registry {
  std::mutex mutex;
  QHash<QString, std::shared_ptr<FileType>> byName;
};

Registry& TheRegistry() {
  // Made on first use, so it is ready even for a call during static initialisation.
  static Registry registry;
  return registry;
}

}  // namespace

void FileType::Register(const std::shared_ptr<FileType>& type) {
  if (!type) return;
  Registry& registry = TheRegistry();
  const std::lock_guard lock(registry.mutex);
  registry.byName.insert(type->Name, type);
}

std::shared_ptr<FileType> FileType::Find(const QString& name) {
  Registry& registry = TheRegistry();
  const std::lock_guard lock(registry.mutex);
  return registry.byName.value(name);
}
