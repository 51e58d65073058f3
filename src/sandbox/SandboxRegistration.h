#pragma once
// Connects the developer sandbox to the application: the menu command that shows the launcher,
// and the table of the test windows the launcher opens by class name. A window class whose
// opener is not in the table has its launcher button disabled. Called once at start-up (and by
// tests) on the main thread; calling it again changes nothing.
#include <QString>

#include <functional>

namespace SandboxRegistration {

void Register();

// The test window classes, by the class names the launcher's buttons name.
void AddWindow(const QString& className, std::function<void()> show);
bool HasWindow(const QString& className);
// Shows the implicit instance of the class; false when it is not in the table.
bool ShowWindow(const QString& className);

}  // namespace SandboxRegistration
