#include "sandbox/SandboxRegistration.h"

#include "sandbox/WinDebugSandBox.h"
#include "sandbox/WinDebugSandBox_OFView.h"
#include "sandbox/WinDebugSandBox_Report.h"

#include "app/AppServices.h"
#include "widgets/WindowOrder.h"

#include <QHash>

#include <memory>

namespace SandboxRegistration {
namespace {

QHash<QString, std::function<void()>>& Windows() {
  static QHash<QString, std::function<void()>> windows;
  return windows;
}

// Each test window's opener, by its class name.
void AddTestWindows() {
  AddWindow("WinDebugSandBox_Report", &ShowSandboxWindow<WinDebugSandBox_Report>);
  AddWindow("WinDebugSandBox_OFView", &ShowSandboxWindow<WinDebugSandBox_OFView>);
}

// The developer menu's command: the open launcher in front, else a new one.
class LauncherService : public SandboxService {
 public:
  bool IsAvailable() const override { return true; }
  void OpenSandbox() override { WindowOrder::ShowInFront(WinDebugSandBox::Instance()); }
};

}  // namespace

void Register() { Install().KeepForRun(); }

ServiceScope Install() {
  AddTestWindows();
  return SandboxService::Install(std::make_shared<LauncherService>());
}

void AddWindow(const QString& className, std::function<void()> show) { Windows().insert(className, std::move(show)); }

bool HasWindow(const QString& className) { return Windows().contains(className); }

bool ShowWindow(const QString& className) {
  const auto found = Windows().constFind(className);
  if (found == Windows().constEnd()) return false;
  (*found)();
  return true;
}

}  // namespace SandboxRegistration
