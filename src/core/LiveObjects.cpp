#include "core/LiveObjects.h"

#include "core/StringUtil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QObject>
#include <QWidget>

#include <cxxabi.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's count of allocated bytes (GCC installs no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace LiveObjects {
namespace {

// Apart, so that reading the switch in every constructor does not share a cache line with the
// total that every thread writes.
alignas(64) std::atomic<bool> g_enabled{true};
alignas(64) std::atomic<int64_t> g_total{0};

struct Registry {
  std::mutex mutex;
  std::vector<Detail::ClassCounter*> counters;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

QString ClassName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());
}

// Rows in the case-insensitive order of their names; equal names add up.
void AppendSorted(std::vector<std::pair<QString, int64_t>>& rows, const std::map<std::string, std::pair<QString, int64_t>>& byKey) {
  for (const auto& entry : byKey) rows.push_back(entry.second);
}

void Add(std::map<std::string, std::pair<QString, int64_t>>& byKey, const QString& name, int64_t count) {
  auto& row = byKey[StringUtil::CaseFoldedKey(name) + '\0' + name.toStdString()];
  row.first = name;
  row.second += count;
}

void CountTree(const QObject* object, std::map<std::string, std::pair<QString, int64_t>>& byKey) {
  Add(byKey, QString::fromLatin1(object->metaObject()->className()), 1);
  for (const QObject* child : object->children()) CountTree(child, byKey);
}

}  // namespace

int64_t Total() { return g_total.load(std::memory_order_relaxed); }

void SetEnabled(bool enabled) { g_enabled.store(enabled, std::memory_order_relaxed); }
bool IsEnabled() { return g_enabled.load(std::memory_order_relaxed); }

std::vector<std::pair<QString, int64_t>> Snapshot() {
  std::vector<std::pair<QString, int64_t>> rows;
  std::map<std::string, std::pair<QString, int64_t>> byKey;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (const Detail::ClassCounter* counter : registry.counters)
      Add(byKey, ClassName(*counter->type), counter->live.load(std::memory_order_relaxed));
  }
  AppendSorted(rows, byKey);
  rows.emplace_back(QStringLiteral("Object"), Total());

  byKey.clear();
  if (const QCoreApplication* app = QCoreApplication::instance()) {
    CountTree(app, byKey);
    // Top-level widgets have no QObject parent, so the walk from the application misses them.
    if (qobject_cast<const QApplication*>(app))
      for (const QWidget* widget : QApplication::topLevelWidgets())
        if (!widget->parent()) CountTree(widget, byKey);
  }
  AppendSorted(rows, byKey);
  return rows;
}

uint64_t MemoryInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // Either sanitizer's allocator replaces malloc's, whose figures then stay at zero.
  return static_cast<uint64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  return static_cast<uint64_t>(info.uordblks) + static_cast<uint64_t>(info.hblkhd);
#endif
}

namespace Detail {

bool Enter(std::atomic<int64_t>& counter) {
  if (!g_enabled.load(std::memory_order_relaxed)) return false;
  counter.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void Leave(std::atomic<int64_t>& counter) { counter.fetch_sub(1, std::memory_order_relaxed); }

std::atomic<int64_t>& TotalCounter() { return g_total; }

ClassCounter& Register(ClassCounter& counter) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (std::find(registry.counters.begin(), registry.counters.end(), &counter) == registry.counters.end())
    registry.counters.push_back(&counter);
  return counter;
}

}  // namespace Detail
}  // namespace LiveObjects
