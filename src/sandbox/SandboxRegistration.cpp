#include "sandbox/SandboxRegistration.h"

#include "sandbox/WinDebugSandBox_CheckUIBlocking.h"
#include "sandbox/WinDebugSandBox_Style.h"
#include "sandbox/WinDebugSandBox_Tween.h"
#include "sandbox/WinDebugSandBox_Tween2.h"

#include <QHash>

namespace SandboxRegistration {
namespace {

QHash<QString, std::function<void()>>& Windows() {
  static QHash<QString, std::function<void()>> windows;
  return windows;
}

// Each test window's opener, by its class name.
void AddTestWindows() {
  AddWindow("WinDebugSandBox_Style", [] { ShowSandboxWindow<WinDebugSandBox_Style>(); });
  AddWindow("WinDebugSandBox_Tween", [] { ShowSandboxWindow<WinDebugSandBox_Tween>(); });
  AddWindow("WinDebugSandBox_Tween2", [] { ShowSandboxWindow<WinDebugSandBox_Tween2>(); });
  AddWindow("WinDebugSandBox_CheckUIBlocking", [] { ShowSandboxWindow<WinDebugSandBox_CheckUIBlocking>(); });
}

}  // namespace

void Register() {
  AddTestWindows();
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
