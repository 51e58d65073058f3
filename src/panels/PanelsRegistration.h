#pragma once
// Connects the file panels to the layers below that cannot include them: the cell settings'
// text size and the real cell drawing of OrvelFileView. Called once at start-up (and by tests)
// on the main thread, before any worker draws cells; calling it again changes nothing.
namespace PanelsRegistration {

void Register();

}  // namespace PanelsRegistration
