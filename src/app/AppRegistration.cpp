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

  using AppStepSlots::SetInitStep;
  using AppStepSlots::SetSaveStep;
  SetInitStep(QStringLiteral("AppQuitLocker.Init"), &AppQuitLocker::Init);
  SetInitStep(QStringLiteral("InitAppPref"), &AppPref::InitAppPref);
  SetInitStep(QStringLiteral("InitOrvelGCDMng"), &OrvelGCDMng::InitOrvelGCDMng);
  SetInitStep(QStringLiteral("InitOrvelFolderMng"), &OrvelFolderMng::InitOrvelFolderMng);
  SetInitStep(QStringLiteral("InitLabelMenu"), [] { LabelMenu::InitLabelMenu(); });
  SetInitStep(QStringLiteral("InitOrvelThemeMng"), &OrvelThemeMng::InitOrvelThemeMng);
  SetInitStep(QStringLiteral("InitFolderViewerMng"), &FolderViewerMng::InitFolderViewerMng);
  SetInitStep(QStringLiteral("InitOrvelPickupMng"), &OrvelPickupMng::InitOrvelPickupMng);
  SetSaveStep(QStringLiteral("SaveOrvelPickupMng"), &OrvelPickupMng::SaveOrvelPickupMng);
  SetSaveStep(QStringLiteral("SaveFolderViewerMng"), &FolderViewerMng::SaveFolderViewerMng);
  SetSaveStep(QStringLiteral("SaveOrvelFolderMng"), &OrvelFolderMng::SaveOrvelFolderMng);
}

}  // namespace AppRegistration
