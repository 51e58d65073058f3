#include "core/ClassRegistry.h"

#include "core/Exceptions.h"

#include <algorithm>
#include <mutex>

namespace ClassRegistry {
namespace {

std::mutex g_mutex;
std::vector<ClassInfo> g_classes;  // in registration order

void Add(ClassInfo info) {
  std::lock_guard lock(g_mutex);
  std::erase_if(g_classes, [&](const ClassInfo& c) {
    return c.fullTypeName == info.fullTypeName || (info.classId != 0 && c.classId == info.classId);
  });
  g_classes.push_back(std::move(info));
}

QStringView PlainName(const QString& fullTypeName) {
  const qsizetype dot = fullTypeName.lastIndexOf(QLatin1Char('.'));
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

}  // namespace ClassRegistry
