#pragma once
// Connects the developer sandbox to the application: the sandbox service, whose command
// "OptionOpenSandbox" shows the launcher, and the table of the test windows the launcher opens
// by class name. A window class whose opener is not in the table has its launcher button
// disabled. Called once at start-up (and by tests) on the main thread; calling it again changes
// nothing.
#include "core/ServiceSlot.h"

#include <QString>

#include <functional>

namespace SandboxRegistration {

void Register();
// Fills the table of test windows and installs the sandbox service for a scope (tests);
// Register keeps the service for the run. The table stays filled.
ServiceScope Install();

// The test window classes, by the class names the launcher's buttons name.
void AddWindow(const QString& className, std::function<void()> show);
bool HasWindow(const QString& className);
// Shows the implicit instance of the class; false when it is not in the table.
bool ShowWindow(const QString& className);

}  // namespace SandboxRegistration
