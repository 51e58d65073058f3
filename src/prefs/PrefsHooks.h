#pragma once
// What the preferences window needs from libraries built after it. The update check lives in
// the reports library, which comes later in the building order, so its registration hands the
// window these calls; until it does, the window's update-check controls stay disabled rather
// than doing nothing. Main thread only.
#include "core/ServiceSlot.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace PrefsHooks {

struct VersionCheck {
  std::function<int64_t()> CheckIntervalDay;
  std::function<void(int64_t days)> SetCheckIntervalDay;
  // Seconds since 1904-01-01 in local time; 0 when no check has answered yet.
  std::function<double()> LastCheckDate;
  std::function<void(bool showResult, bool withUI)> CheckNow;
  std::function<void(const QString& consent)> SetAutoCheckConsent;
  // Whether a check can be sent at all: false while no report address is set, when the
  // automatic check shows off and cannot be turned on.
  std::function<bool()> CanSend;
};

// Puts hooks in use until the scope ends, when the previous ones come back. A registration
// keeps its scope for the run.
[[nodiscard]] ServiceScope SetVersionCheck(VersionCheck hooks);
// Whether every member of the hooks in use is set.
bool HasVersionCheck();
// The hooks in use (members may be empty).
const VersionCheck& GetVersionCheck();

}  // namespace PrefsHooks
