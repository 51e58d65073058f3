/*
 * Carries the application's version data, the pointer to the running instance, and the hooks
 * through which other parts supply the menu bar and the opening step. Hooks and actions sit in
 * static slots outside the object, so they do not depend on one instance. Menu handlers go to
 * MenuDispatch's application table, whereas menu actions have a separate table here and are run by
 * name through RunAppMenuAction.
 */
#include "app/OrvelApp.h"

#include "core/OrvelVersion.h"
#include "widgets/MenuDispatch.h"

namespace {

OrvelApp* runningApp = nullptr;

OrvelApp::MenuBarProvider& MenuBarProviderSlot() {
  static OrvelApp::MenuBarProvider provider;
  return provider;
}

OrvelApp::OpenHook& OpenHookSlot() {
  static OrvelApp::OpenHook hook;
  return hook;
}

MenuHandlerTable& AppMenuActions() {
  static MenuHandlerTable actions;
  return actions;
}

}  // namespace

OrvelApp::OrvelApp(int& argc, char** argv)
    : GuardedApplication(argc, argv),
      majorVersion_(OrvelVersion::Major),
      minorVersion_(OrvelVersion::Minor),
      bugVersion_(OrvelVersion::Patch),
      nonReleaseVersion_(OrvelVersion::NonReleaseVersion),
      stageCode_(OrvelVersion::StageCode),
      shortVersion_(QString::fromLatin1(OrvelVersion::ShortVersion)),
      longVersion_(QString::fromLatin1(OrvelVersion::LongVersion())),
      packageInfo_(QString::fromUtf8(OrvelVersion::PackageInfo)) {}

OrvelApp::~OrvelApp() {
  // Only the registered instance clears the pointer, so destroying another one leaves Running() as
  // it was.
  if (runningApp == this) runningApp = nullptr;
}

OrvelApp* OrvelApp::Running() { return runningApp; }

void OrvelApp::RegisterAsRunning() { runningApp = this; }

int64_t OrvelApp::VersionNum() const {
  // Version 1.2.3 gives 100 + 20 + 3 = 123; the digits stay separate while minor and bug are below
  // 10.
  return int64_t{majorVersion_} * 100 + int64_t{minorVersion_} * 10 + bugVersion_;
}

void OrvelApp::SetMenuBarProvider(MenuBarProvider provider) { MenuBarProviderSlot() = std::move(provider); }

QMenuBar* OrvelApp::ProvideMenuBar() {
  const MenuBarProvider& provider = MenuBarProviderSlot();
  return provider ? provider() : nullptr;
}

void OrvelApp::AddMenuHandler(const QString& name, MenuHandler handler, MenuHandlerTable::Availability available) {
  MenuDispatch::ApplicationTable().Add(name, std::move(handler), std::move(available));
}

OrvelApp::MenuHandler OrvelApp::FindMenuHandler(const QString& name) const {
  return MenuDispatch::ApplicationTable().Find(name);
}

QStringList OrvelApp::MenuHandlerNames() const { return MenuDispatch::ApplicationTable().Names(); }

const QStringList& OrvelApp::AppMenuItemNames() {
  // The spellings match row names in MenuBarTable, so a rename has to be made in both places.
  static const QStringList names = {
      QStringLiteral("FileNew"),           QStringLiteral("FileNewPick"),
      QStringLiteral("ViewGoHome"),        QStringLiteral("ViewPickupFolder"),
      QStringLiteral("ViewGoFolder"),      QStringLiteral("ViewDesktop"),
      QStringLiteral("SlidePrefe"),        QStringLiteral("WindowShowAll"),
      QStringLiteral("ShowLog"),           QStringLiteral("ShowMemWin"),
      QStringLiteral("ViewComputer"),      QStringLiteral("MAppPref"),
      QStringLiteral("ShowCashView"),      QStringLiteral("FilePaper"),
      QStringLiteral("ViewFavoriteFolder"), QStringLiteral("EditClipBoard"),
      QStringLiteral("AppleAbout"),        QStringLiteral("ViewCustomiseToolBar"),
      QStringLiteral("OptionOpenOrvelLib"), QStringLiteral("OptionOpenSandbox"),
      QStringLiteral("AppleVerCheck"),     QStringLiteral("HelpSendComment"),
      QStringLiteral("HelpShowWeb"),       QStringLiteral("ViewGoTrash"),
  };
  return names;
}

void OrvelApp::SetAppMenuAction(const QString& name, MenuHandler action, MenuHandlerTable::Availability available) {
  AppMenuActions().Add(name, std::move(action), std::move(available));
}

bool OrvelApp::IsAppMenuActionAvailable(const QString& name) { return !AppMenuActions().IsUnavailable(name); }

bool OrvelApp::RunAppMenuAction(const QString& name) {
  // A copy: the action may replace itself while it runs.
  const MenuHandler action = AppMenuActions().Find(name);
  // False means either that no action has this name or that the action itself returned false; the
  // caller cannot tell which.
  return action ? action() : false;
}

void OrvelApp::SetOpenHook(OpenHook hook) { OpenHookSlot() = std::move(hook); }

void OrvelApp::Open() {
  // Copied so that a hook which replaces itself through SetOpenHook is not destroyed while it
  // runs. With no hook set, the application exits with code 0.
  const OpenHook hook = OpenHookSlot();
  if (hook)
    hook();
  else
    exit(0);
}
