#pragma once
// How a lower library reaches a higher one: the lower library declares a service (a class whose
// virtual members are its "unavailable" default behaviour, with IsAvailable() false) and keeps
// it in a ServiceSlot; the higher library installs its own implementation from its registration.
// Install answers a ServiceScope: when the scope ends the slot gets back what it held before, so
// a test's fake never outlives the test. A registration calls KeepForRun on its scope. Scopes
// end in the reverse order of their installs (as locals do). Main thread only.
#include <functional>
#include <memory>
#include <utility>

class [[nodiscard]] ServiceScope {
 public:
  ServiceScope() = default;
  explicit ServiceScope(std::function<void()> restore) : restore_(std::move(restore)) {}
  ServiceScope(ServiceScope&& other) noexcept : restore_(std::exchange(other.restore_, nullptr)) {}
  ServiceScope& operator=(ServiceScope&& other) noexcept {
    if (this != &other) {
      End();
      restore_ = std::exchange(other.restore_, nullptr);
    }
    return *this;
  }
  ServiceScope(const ServiceScope&) = delete;
  ServiceScope& operator=(const ServiceScope&) = delete;
  ~ServiceScope() { End(); }

  // Takes later's install into this scope: both end together, later first (as two locals
  // would), and KeepForRun keeps both. A registration that installs several services answers
  // one scope this way.
  ServiceScope& Join(ServiceScope later) {
    std::function<void()> mine = std::exchange(restore_, nullptr);
    std::function<void()> theirs = std::exchange(later.restore_, nullptr);
    restore_ = [mine = std::move(mine), theirs = std::move(theirs)] {
      if (theirs) theirs();
      if (mine) mine();
    };
    return *this;
  }

  // The install stays for the rest of the run.
  void KeepForRun() { restore_ = nullptr; }
  // Puts the previous service back now (once).
  void End() {
    if (const std::function<void()> restore = std::exchange(restore_, nullptr)) restore();
  }

 private:
  std::function<void()> restore_;
};

template <class Service>
class ServiceSlot {
 public:
  ServiceSlot() : current_(std::make_shared<Service>()) {}

  // The service in use, never null. Callers hold the pointer for the call: an install during it
  // does not free the running service.
  std::shared_ptr<Service> Get() const { return current_; }
  // Whether a library put its own service here (anything but the declared default). A service
  // can be installed and still unavailable: its library may own start-up steps before the
  // windows that make its menu items available exist.
  bool IsInstalled() const { return installed_; }

  // Puts service in the slot (null: the declared default).
  ServiceScope Install(std::shared_ptr<Service> service) {
    const bool installed = bool(service);
    if (!service) service = std::make_shared<Service>();
    std::shared_ptr<Service> previous = std::exchange(current_, std::move(service));
    const bool wasInstalled = std::exchange(installed_, installed);
    return ServiceScope([this, previous = std::move(previous), wasInstalled] {
      current_ = previous;
      installed_ = wasInstalled;
    });
  }

 private:
  std::shared_ptr<Service> current_;
  bool installed_ = false;
};

// The base of a service class S (CRTP): one slot per class, held for the whole run.
//   class RenamerService : public InstallableService<RenamerService> { ... };
//   RenamerService::Get()->OpenRenamer(files);
//   ServiceScope scope = RenamerService::Install(std::make_shared<FakeRenamer>());
template <class S>
class InstallableService {
 public:
  static std::shared_ptr<S> Get() { return Slot().Get(); }
  static bool IsInstalled() { return Slot().IsInstalled(); }
  [[nodiscard]] static ServiceScope Install(std::shared_ptr<S> service) { return Slot().Install(std::move(service)); }

 private:
  static ServiceSlot<S>& Slot() {
    static ServiceSlot<S> slot;
    return slot;
  }
};

// Whether the service S in use is available now; a menu item's availability test.
template <class S>
bool ServiceAvailable() {
  return S::Get()->IsAvailable();
}
