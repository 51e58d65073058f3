#pragma once
// The one application object, from everywhere. (The themes' hooks of the same namespace live in
// themes/ThemeAppHooks.h.) Main thread.
class OrvelApp;

namespace App {

// The running application: null until start-up has registered it, then always the same object
// until it is destroyed at the end of the run.
OrvelApp* Instance();

}  // namespace App
