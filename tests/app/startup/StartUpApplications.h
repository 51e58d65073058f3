#pragma once
// The desktop's applications in the start-up tests' processes, whatever the machine has
// installed: two that open pictures, the first the default for each type; their program does
// nothing.
#include "support/OwnApplications.h"

#include <vector>

inline const std::vector<TestSupport::OwnApplication>& StartUpApplications() {
  static const std::vector<TestSupport::OwnApplication> apps = {
      {"orvel-startup-viewer", "Startup Viewer", "image/jpeg;image/png;", "true %F"},
      {"orvel-startup-painter", "Startup Painter", "image/jpeg;image/png;", "true %F"},
  };
  return apps;
}
