#pragma once
// The running program's version number.
#include "core/OrvelVersion.h"

#include <cstdint>

namespace AppVersion {

// Major × 100 + minor × 10 + third number: 5.1.2 gives 512. The preference file records it as
// the version that last saved it.
inline int64_t VersionNum() { return OrvelVersion::Number; }

}  // namespace AppVersion
