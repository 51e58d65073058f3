#pragma once
// Connects the file operations to the layers below that cannot include them: the folder
// model's file helpers and drop engine (FolderFileOpsService) and the archivable task classes. Main thread only.
#include "core/ServiceSlot.h"

namespace FileOpsRegistration {

// Installs the file operations' services until the scope ends (tests).
[[nodiscard]] ServiceScope InstallServices();
// Everything above, for the run (start-up); calling it again changes nothing.
void Register();

}  // namespace FileOpsRegistration
