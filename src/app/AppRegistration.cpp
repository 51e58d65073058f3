/*
 * Connects the shell to the application at start-up through one call. Register hands over the menu
 * bar and the two menu parts first, then fills the step slots that have no service behind them.
 * Nothing filled here runs yet: the functions are stored under their names and fetched later
 * through AppStepSlots.
 */
#include "app/AppRegistration.h"

#include "app/AppMenuEnabling.h"
#include "app/AppMenuHandlers.h"
#include "app/AppStepSlots.h"
#include "app/LabelMenu.h"
#include "app/Menu.h"
#include "app/OrvelApp.h"
#include "browser/FolderViewerMngSettings.h"
#include "core/AppPref.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelGCDMng.h"
#include "files/OrvelPickupMng.h"
#include "tasks/AppQuitLocker.h"
#include "themes/OrvelThemeMng.h"

namespace AppRegistration {

void Register() {
  OrvelApp::SetMenuBarProvider(&Menu::ApplicationMenuBar);
  AppMenuHandlers::Install();
  AppMenuEnabling::Install();

  // The shell's own rows of the start-up and save tables.
  using AppStepSlots::SetInitStep;
  using AppStepSlots::SetSaveStep;
  // Each name must match a row of the slot tables that has no supplier of its own, otherwise
  // SetInitStep or SetSaveStep throws. The returned scope carries the undo of the fill, so
  // KeepForRun is what leaves the step in place. The order of these calls has no effect on
  // InitStepNames, whose order is fixed in the table.
  SetInitStep(QStringLiteral("AppQuitLocker.Init"), &AppQuitLocker::Init).KeepForRun();
  SetInitStep(QStringLiteral("InitAppPref"), &AppPref::InitAppPref).KeepForRun();
  SetInitStep(QStringLiteral("InitOrvelGCDMng"), &OrvelGCDMng::InitOrvelGCDMng).KeepForRun();
  SetInitStep(QStringLiteral("InitOrvelFolderMng"), &OrvelFolderMng::InitOrvelFolderMng).KeepForRun();
  SetInitStep(QStringLiteral("InitLabelMenu"), [] { LabelMenu::InitLabelMenu(); }).KeepForRun();
  SetInitStep(QStringLiteral("InitOrvelThemeMng"), &OrvelThemeMng::InitOrvelThemeMng).KeepForRun();
  SetInitStep(QStringLiteral("InitFolderViewerMng"), &FolderViewerMng::InitFolderViewerMng).KeepForRun();
  SetInitStep(QStringLiteral("InitOrvelPickupMng"), &OrvelPickupMng::InitOrvelPickupMng).KeepForRun();
  SetSaveStep(QStringLiteral("SaveOrvelPickupMng"), &OrvelPickupMng::SaveOrvelPickupMng).KeepForRun();
  SetSaveStep(QStringLiteral("SaveFolderViewerMng"), &FolderViewerMng::SaveFolderViewerMng).KeepForRun();
  SetSaveStep(QStringLiteral("SaveOrvelFolderMng"), &OrvelFolderMng::SaveOrvelFolderMng).KeepForRun();
}

}  // namespace AppRegistration
