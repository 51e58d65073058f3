#pragma once
// Connects the preferences library to the layers below it: installs its preferences service,
// so that Edit > 環境設定... (Ctrl+,) opens the preferences window, or brings the open one to
// the front on the page it shows. Called once at start-up (and by tests) on the main thread;
// calling it again changes nothing.
namespace PrefsRegistration {

void Register();

}  // namespace PrefsRegistration
