/*
 * Maps class names to functions that open the sandbox windows, and puts the launcher behind the
 * SandboxService interface. Install() fills the table and then installs the service, handing the
 * resulting scope to its caller; Register() does the same but keeps it for the run. ShowWindow()
 * and HasWindow() find only names that were added before the call.
 */
#include "sandbox/SandboxRegistration.h"

#include "sandbox/WinDebugSandBox.h"
#include "sandbox/WinDebugSandBox_Alias.h"
#include "sandbox/WinDebugSandBox_Attr.h"
#include "sandbox/WinDebugSandBox_BallonWindow.h"
#include "sandbox/WinDebugSandBox_CheckUIBlocking.h"
#include "sandbox/WinDebugSandBox_CoreImage.h"
#include "sandbox/WinDebugSandBox_HisSearch.h"
#include "sandbox/WinDebugSandBox_NSWindow.h"
#include "sandbox/WinDebugSandBox_OFView.h"
#include "sandbox/WinDebugSandBox_OpenPicture.h"
#include "sandbox/WinDebugSandbox_PicResizer.h"
#include "sandbox/WinDebugSandBox_Picture.h"
#include "sandbox/WinDebugSandBox_Rect.h"
#include "sandbox/WinDebugSandBox_Report.h"
#include "sandbox/WinDebugSandBox_SavePanel.h"
#include "sandbox/WinDebugSandBox_Style.h"
#include "sandbox/WinDebugSandBox_Tween.h"
#include "sandbox/WinDebugSandBox_Tween2.h"
#include "sandbox/WinDebugSandBox_VerCheck.h"
#include "sandbox/WinDebugSandBox_Work.h"

#include "app/AppServices.h"
#include "widgets/WindowOrder.h"

#include <QHash>

#include <memory>

namespace SandboxRegistration {
namespace {

// A function-local static is built at first use, so the table is ready however early AddWindow()
// is called. QHash keeps no insertion order.
QHash<QString, std::function<void()>>& Windows() {
  static QHash<QString, std::function<void()>> windows;
  return windows;
}

// Each test window's opener, by its class name, in the launcher's order.
void AddTestWindows() {
  // Only the function is stored here; it does not run until ShowWindow() calls it.
  AddWindow(QStringLiteral("WinDebugSandBox_Rect"), &ShowSandboxWindow<WinDebugSandBox_Rect>);
  AddWindow(QStringLiteral("WinDebugSandBox_Picture"), &ShowSandboxWindow<WinDebugSandBox_Picture>);
  AddWindow(QStringLiteral("WinDebugSandBox_Style"), &ShowSandboxWindow<WinDebugSandBox_Style>);
  AddWindow(QStringLiteral("WinDebugSandBox_Report"), &ShowSandboxWindow<WinDebugSandBox_Report>);
  AddWindow(QStringLiteral("WinDebugSandBox_VerCheck"), &ShowSandboxWindow<WinDebugSandBox_VerCheck>);
  // This key has a small b in "Sandbox", unlike its neighbours. Lookups are case-sensitive, so
  // callers must spell it the same way.
  AddWindow(QStringLiteral("WinDebugSandbox_PicResizer"), &ShowSandboxWindow<WinDebugSandbox_PicResizer>);
  AddWindow(QStringLiteral("WinDebugSandBox_Tween"), &ShowSandboxWindow<WinDebugSandBox_Tween>);
  AddWindow(QStringLiteral("WinDebugSandBox_Tween2"), &ShowSandboxWindow<WinDebugSandBox_Tween2>);
  AddWindow(QStringLiteral("WinDebugSandBox_OFView"), &ShowSandboxWindow<WinDebugSandBox_OFView>);
  AddWindow(QStringLiteral("WinDebugSandBox_CoreImage"), &ShowSandboxWindow<WinDebugSandBox_CoreImage>);
  AddWindow(QStringLiteral("WinDebugSandBox_Work"), &ShowSandboxWindow<WinDebugSandBox_Work>);
  AddWindow(QStringLiteral("WinDebugSandBox_Attr"), &ShowSandboxWindow<WinDebugSandBox_Attr>);
  AddWindow(QStringLiteral("WinDebugSandBox_OpenPicture"), &ShowSandboxWindow<WinDebugSandBox_OpenPicture>);
  AddWindow(QStringLiteral("WinDebugSandBox_SavePanel"), &ShowSandboxWindow<WinDebugSandBox_SavePanel>);
  AddWindow(QStringLiteral("WinDebugSandBox_Alias"), &ShowSandboxWindow<WinDebugSandBox_Alias>);
  AddWindow(QStringLiteral("WinDebugSandBox_CheckUIBlocking"), &ShowSandboxWindow<WinDebugSandBox_CheckUIBlocking>);
  AddWindow(QStringLiteral("WinDebugSandBox_HisSearch"), &ShowSandboxWindow<WinDebugSandBox_HisSearch>);
  AddWindow(QStringLiteral("WinDebugSandBox_NSWindow"), &ShowSandboxWindow<WinDebugSandBox_NSWindow>);
  AddWindow(QStringLiteral("WinDebugSandBox_BallonWindow"), &ShowSandboxWindow<WinDebugSandBox_BallonWindow>);
}

// The developer menu's command: the open launcher in front, else a new one.
class LauncherService : public SandboxService {
 public:
  bool IsAvailable() const override { return true; }
  // The launcher is asked for at each command, so installing the service does not create its
  // window.
  void OpenSandbox() override { WindowOrder::ShowInFront(WinDebugSandBox::Instance()); }
};

}  // namespace

// The returned scope is a temporary that ends with this statement, hence the call to keep it for
// the run.
void Register() { Install().KeepForRun(); }

// The table is filled before the service can be reached. Calling this again only replaces the
// entries with equal ones.
ServiceScope Install() {
  AddTestWindows();
  return SandboxService::Install(std::make_shared<LauncherService>());
}

// Adding a name a second time replaces its opener; the last one wins.
void AddWindow(const QString& className, std::function<void()> show) { Windows().insert(className, std::move(show)); }

bool HasWindow(const QString& className) { return Windows().contains(className); }

bool ShowWindow(const QString& className) {
  // The opener runs in place inside the table, so it must not call AddWindow(): an insertion may
  // move the entry being executed. An unknown name gives false and opens nothing, while true means
  // only that the opener ran and returned.
  const auto found = Windows().constFind(className);
  if (found == Windows().constEnd()) return false;
  (*found)();
  return true;
}

}  // namespace SandboxRegistration
