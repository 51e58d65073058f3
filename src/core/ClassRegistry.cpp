/*
 * Keeps the process-wide list of archivable classes under one mutex and answers lookups by
 * identifier, by name and by object. Add and Unregister both call Changed, which empties the
 * per-type cache and raises the generation, the number by which IdentifierOf tells whether a
 * remembered answer still holds. IdentifierOf tries the thread's last answer without the lock,
 * then the shared cache under it, and finally the instance tests with the lock released. Lookups
 * return copies, so a result stays usable after its class is replaced or removed.
 */
#include "core/ClassRegistry.h"

#include "core/Exceptions.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <typeinfo>
#include <typeindex>
#include <unordered_map>

namespace ClassRegistry {
namespace {

std::mutex g_mutex;
std::vector<ClassInfo> g_classes;  // in registration order
// The identifier found for each dynamic type since the registrations last changed: archiving a
// list of a thousand files would otherwise run every instance test for every file.
std::unordered_map<std::type_index, int> g_identifierOfType;
std::atomic<uint64_t> g_generation{0};  // counts changes of g_classes

// The last answer on this thread, asked without the lock: a list is mostly of one type.
struct LastIdentified {
  const std::type_info* type = nullptr;
  uint64_t generation = 0;
  int identifier = 0;
};
thread_local LastIdentified t_last;

// Call with g_mutex held, under the same lock as the change to g_classes; otherwise an answer
// drawn from the old list could be cached under the new generation.
void Changed() {
  g_identifierOfType.clear();
  ++g_generation;
}

void Add(ClassInfo info) {
  std::lock_guard lock(g_mutex);
  Changed();
  // Identifier 0 is shared by all named classes, so it must not count as a match, or each named
  // class would evict the others. One call can remove two entries: one with the same name and one
  // with the same identifier.
  std::erase_if(g_classes, [&](const ClassInfo& c) {
    return c.fullTypeName == info.fullTypeName || (info.classId != 0 && c.classId == info.classId);
  });
  g_classes.push_back(std::move(info));
}

QStringView PlainName(const QString& fullTypeName) {
  const qsizetype dot = fullTypeName.lastIndexOf(QLatin1Char('.'));
  // Without a dot lastIndexOf gives -1, so mid(0) is the whole name; "A.B.Note" has its last dot
  // at 3 and gives "Note". The view points into fullTypeName, which must outlive it.
  return QStringView(fullTypeName).mid(dot + 1);
}

}  // namespace

void RegisterIdentifiedClass(int classId, const QString& fullTypeName, Factory factory,
                             InstanceTest isInstance) {
  if (std::find(IdentifierTestOrder.begin(), IdentifierTestOrder.end(), classId) ==
      IdentifierTestOrder.end())
    throw UnsupportedOperationException(QStringLiteral("%1 is not a class identifier").arg(classId));
  Add({classId, fullTypeName, std::move(factory), std::move(isInstance)});
}

void RegisterNamedClass(const QString& fullTypeName, Factory factory) {
  Add({0, fullTypeName, std::move(factory), {}});
}

void Unregister(const QString& fullTypeName) {
  std::lock_guard lock(g_mutex);
  Changed();
  std::erase_if(g_classes, [&](const ClassInfo& c) { return c.fullTypeName == fullTypeName; });
}

std::optional<ClassInfo> FindById(int classId) {
  if (classId == 0) return std::nullopt;
  std::lock_guard lock(g_mutex);
  for (const ClassInfo& c : g_classes)
    if (c.classId == classId) return c;
  return std::nullopt;
}

std::optional<ClassInfo> FindByName(const QString& className) {
  const bool dotted = className.contains(QLatin1Char('.'));
  std::lock_guard lock(g_mutex);
  for (const ClassInfo& c : g_classes) {
    const QStringView candidate = dotted ? QStringView(c.fullTypeName) : PlainName(c.fullTypeName);
    if (candidate.compare(className, Qt::CaseInsensitive) == 0) return c;
  }
  return std::nullopt;
}

std::vector<std::pair<int, InstanceTest>> IdentifiedClassesInTestOrder() {
  std::vector<std::pair<int, InstanceTest>> result;
  std::lock_guard lock(g_mutex);
  for (int id : IdentifierTestOrder)
    for (const ClassInfo& c : g_classes)
      if (c.classId == id) result.emplace_back(id, c.isInstance);
  return result;
}

int IdentifierOf(const Object& object) {
  const std::type_info& typeInfo = typeid(object);
  // Comparing addresses is enough for a hit; a type with a second type_info object only misses
  // here and is matched through type_index below.
  if (t_last.type == &typeInfo && t_last.generation == g_generation.load()) return t_last.identifier;
  const std::type_index type(typeInfo);
  uint64_t generation = 0;
  {
    std::lock_guard lock(g_mutex);
    generation = g_generation.load();
    if (const auto it = g_identifierOfType.find(type); it != g_identifierOfType.end()) {
      t_last = {&typeInfo, generation, it->second};
      return it->second;
    }
  }
  // The tests run unlocked: a test is the registrant's code.
  int identifier = 0;
  // This call locks g_mutex itself, and the mutex is not recursive, so it must stay outside the
  // locked blocks.
  for (const auto& [id, isInstance] : IdentifiedClassesInTestOrder()) {
    if (isInstance && isInstance(object)) {
      identifier = id;
      break;
    }
  }
  std::lock_guard lock(g_mutex);
  // If the registrations changed while the tests ran, the answer is returned but not remembered. A
  // result of 0 is remembered too, which spares types without an identifier from being tested
  // again.
  if (generation == g_generation.load()) {
    g_identifierOfType.emplace(type, identifier);
    t_last = {&typeInfo, generation, identifier};
  }
  return identifier;
}

}  // namespace ClassRegistry
