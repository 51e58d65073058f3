#include "app/App.h"

#include "app/OrvelApp.h"

namespace App {

OrvelApp* Instance() { return OrvelApp::Running(); }

}  // namespace App
