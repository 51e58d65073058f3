#pragma once
// Connects the file panels to the layers below that cannot include them: the real cell
// drawing and the cell styles' text size (FileCellService). Main thread only; tests install the
// service for a scope, the start-up for the run; registering again changes nothing.
#include "core/ServiceSlot.h"

namespace PanelsRegistration {

// Installs the panels' services until the scope ends (tests).
[[nodiscard]] ServiceScope InstallServices();
// The services for the run and the screen scale watched (start-up).
void Register();

}  // namespace PanelsRegistration
