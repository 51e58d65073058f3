#pragma once
// The one application object, from everywhere. (The themes' hooks of the same namespace live in
// themes/ThemeAppHooks.h.) Main thread.
#include <functional>

class OrvelApp;

namespace App {

// The running application: null until start-up has registered it, then always the same object
// until it is destroyed at the end of the run.
OrvelApp* Instance();

// Asks the application to quit (File > Quit and every other way of quitting). Runs the quit
// procedure installed below; without one it ends the event loop with status 0.
void RequestQuit();
// Installs the quit procedure (the shell's quit sequence; tests record the request). nullptr
// restores the default.
void SetQuitProcedure(std::function<void()> procedure);

}  // namespace App
