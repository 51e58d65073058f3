#pragma once
// Connects the file operations to the layers below that cannot include them: the folder
// model's handler slots and the archivable task classes. Called once at start-up (and by
// tests) on the main thread; calling it again changes nothing.
namespace FileOpsRegistration {

void Register();

}  // namespace FileOpsRegistration
