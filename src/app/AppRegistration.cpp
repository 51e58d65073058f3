#include "app/AppRegistration.h"

#include "app/AppMenuEnabling.h"
#include "app/AppMenuHandlers.h"
#include "app/AppStepSlots.h"
#include "app/LabelMenu.h"
#include "app/Menu.h"
#include "app/OrvelApp.h"

namespace AppRegistration {

void Register() {
  OrvelApp::SetMenuBarProvider(&Menu::ApplicationMenuBar);
  AppMenuHandlers::Install();
  AppMenuEnabling::Install();
  AppStepSlots::SetInitStep(QStringLiteral("InitLabelMenu"), [] { LabelMenu::InitLabelMenu(); });
}

}  // namespace AppRegistration
