#pragma once
// The one application object, from everywhere. (The themes' hooks of the same namespace live in
// themes/ThemeAppHooks.h.) Main thread.
#include <cstdint>
#include <functional>
#include <memory>

class OrvelApp;
class TaskMng;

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

// The shared background task manager (TaskMng::BackGround).
std::shared_ptr<TaskMng> BackGround();
// Whether the application is the active one now.
bool States_IsApplicationActive();
// Whether start-up has finished.
bool PrIsInited();

// The number of live model objects (LiveObjects::Total); any thread.
int64_t ObjectCount();

}  // namespace App
