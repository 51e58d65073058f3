#pragma once
// Connects the folder browser to the viewer framework below it: the viewer's window factory
// makes WinTabFolderView. Called once at start-up (and by tests) on the main thread; calling it
// again changes nothing.
namespace BrowserRegistration {

void Register();

}  // namespace BrowserRegistration
