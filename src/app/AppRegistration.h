#pragma once
// What the application shell installs in lower libraries at start-up: the menu bar as the
// application's menu-bar provider, the application's menu commands and its step of the menu
// enabling pass, the theme's redraw-all hook and the label menu's start-up step. Main thread,
// before the application object is made.
namespace AppRegistration {

void Register();

}  // namespace AppRegistration
