#pragma once
// Connects the picture viewer windows to the application shell below them: their settings'
// start-up and save steps go into the shell's step slots. Called once at start-up (and by
// tests) on the main thread; calling it again changes nothing.
namespace PicViewRegistration {

void Register();

}  // namespace PicViewRegistration
