#pragma once
// Connects the picture viewer windows to the libraries below them: installs the picture windows
// service (with the viewers' settings steps and their part in the quit). Called once at start-up
// (and by tests) on the main thread; calling it again changes nothing.
namespace PicViewRegistration {

void Register();

}  // namespace PicViewRegistration
