#pragma once
// What the application shell installs at start-up: the menu bar as the application's menu-bar
// provider, the application's menu commands and its step of the menu enabling pass, the theme's
// redraw-all hook, and the start-up and save steps of the label menu and of the components
// built before the shell into their slots. Main thread, before the application object is made.
namespace AppRegistration {

void Register();

}  // namespace AppRegistration
