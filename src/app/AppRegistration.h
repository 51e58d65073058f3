#pragma once
// What the application shell installs at start-up: the menu bar as the application's menu-bar
// provider, and the start-up and save steps of the components built before it into their
// slots. Main thread, before the application object is made.
namespace AppRegistration {

void Register();

}  // namespace AppRegistration
