#include "sandbox/SandboxRegistration.h"

#include "sandbox/WinDebugSandBox_CoreImage.h"
#include "sandbox/WinDebugSandBox_SavePanel.h"

#include <QHash>

namespace SandboxRegistration {
namespace {

QHash<QString, std::function<void()>>& Windows() {
  static QHash<QString, std::function<void()>> windows;
  return windows;
}

// Each test window's opener, by its class name.
void AddTestWindows() {
  AddWindow(QStringLiteral("WinDebugSandBox_CoreImage"), [] { ShowSandboxWindow<WinDebugSandBox_CoreImage>(); });
  AddWindow(QStringLiteral("WinDebugSandBox_SavePanel"), [] { ShowSandboxWindow<WinDebugSandBox_SavePanel>(); });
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
