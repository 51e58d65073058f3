#pragma once
// Connects the filter model to the layers below it: registers its archivable classes by name
// (so archives rebuild filters, and only these) and adds the filter factory to the picture
// editing service. The filter engine's menu items stay off until the edit task makers are there
// too. Called once at start-up (and by tests) on the main thread; calling it again changes
// nothing.
namespace CoreImageRegistration {

void Register();

}  // namespace CoreImageRegistration
