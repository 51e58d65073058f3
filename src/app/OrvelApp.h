#pragma once
// The application object: its version data, its menu bar, its table of application-level menu
// handlers and its Open step, the first event of the loop. Start-up (StartUp) makes exactly one
// and registers it; App::Instance() reaches it. Main thread.
#include "core/GuardedApplication.h"
#include "widgets/MenuHandlerTable.h"

#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <utility>

class OrvelApp : public GuardedApplication {
  Q_OBJECT

 public:
  OrvelApp(int& argc, char** argv);
  ~OrvelApp() override;

  // The registered application, or null (see App::Instance).
  static OrvelApp* Running();
  // Makes this the running application; from here on App::Instance() returns it.
  void RegisterAsRunning();

  // Version data, fixed when the object is made.
  int MajorVersion() const { return majorVersion_; }
  int MinorVersion() const { return minorVersion_; }
  int BugVersion() const { return bugVersion_; }
  int NonReleaseVersion() const { return nonReleaseVersion_; }
  int StageCode() const { return stageCode_; }
  QString ShortVersion() const { return shortVersion_; }
  QString LongVersion() const { return longVersion_; }
  QString PackageInfo() const { return packageInfo_; }
  // Major × 100 + minor × 10 + bug: 512 for 5.1.2.
  int64_t VersionNum() const;

  // The menu bar; it comes from the provider that the menu bar's library installs, and is null
  // while none is installed. The application does not own it.
  using MenuBarProvider = std::function<QMenuBar*()>;
  static void SetMenuBarProvider(MenuBarProvider provider);
  static QMenuBar* ProvideMenuBar();
  void SetMenuBar(QMenuBar* bar) { menuBar_ = bar; }
  QMenuBar* MenuBar() const { return menuBar_; }

  // The application's menu handlers by item name (see MenuHandlerTable): the menu dispatch's
  // application table, asked when the front window has no handler of its own.
  using MenuHandler = MenuHandlerTable::Handler;
  // available (empty: always) tells whether the command can run now: an unavailable handler is
  // passed by and its item disabled.
  void AddMenuHandler(const QString& name, MenuHandler handler, MenuHandlerTable::Availability available = {});
  MenuHandler FindMenuHandler(const QString& name) const;
  // The names in the order they were added.
  QStringList MenuHandlerNames() const;

  // The application-level menu items, in the order start-up registers their handlers.
  static const QStringList& AppMenuItemNames();
  // What an application-level item does; the library that implements the command installs it
  // from its registration. An item without one answers False and does nothing. nullptr removes.
  // available (empty: always) tells whether its service is there to run it.
  static void SetAppMenuAction(const QString& name, MenuHandler action, MenuHandlerTable::Availability available = {});
  static bool RunAppMenuAction(const QString& name);
  // Whether the item's action can run now: false while its service is unavailable.
  static bool IsAppMenuActionAvailable(const QString& name);

  // The application's own start-up, run once as the event loop's first event. Until the shell's
  // start-up installs itself here, the hook ends the loop with status 0: the program never idles
  // without a window. nullptr restores that default.
  using OpenHook = std::function<void()>;
  static void SetOpenHook(OpenHook hook);
  void Open();

 private:
  const int majorVersion_;
  const int minorVersion_;
  const int bugVersion_;
  const int nonReleaseVersion_;
  const int stageCode_;
  const QString shortVersion_;
  const QString longVersion_;
  const QString packageInfo_;
  QPointer<QMenuBar> menuBar_;
};
