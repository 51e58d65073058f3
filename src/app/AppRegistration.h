#pragma once
// What the application shell installs in lower libraries at start-up: the menu bar as the
// application's menu-bar provider. Main thread, before the application object is made.
namespace AppRegistration {

void Register();

}  // namespace AppRegistration
