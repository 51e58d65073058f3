#include "app/AppRegistration.h"

#include "app/Menu.h"
#include "app/OrvelApp.h"

namespace AppRegistration {

void Register() { OrvelApp::SetMenuBarProvider(&Menu::ApplicationMenuBar); }

}  // namespace AppRegistration
