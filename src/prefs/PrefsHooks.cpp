/*
 * Keeps one table of update-check calls for the process; setting a new one moves the old into the
 * returned scope, which puts it back at its end, so nested scopes must end in reverse order.
 */
#include "prefs/PrefsHooks.h"

#include <utility>

namespace PrefsHooks {
namespace {

VersionCheck& Current() {
  static VersionCheck hooks;
  return hooks;
}

}  // namespace

ServiceScope SetVersionCheck(VersionCheck hooks) {
  VersionCheck previous = std::exchange(Current(), std::move(hooks));
  return ServiceScope([previous = std::move(previous)] { Current() = previous; });
}

bool HasVersionCheck() {
  const VersionCheck& hooks = Current();
  return hooks.CheckIntervalDay && hooks.SetCheckIntervalDay && hooks.LastCheckDate && hooks.CheckNow &&
         hooks.SetAutoCheckConsent && hooks.CanSend;
}

const VersionCheck& GetVersionCheck() { return Current(); }

}  // namespace PrefsHooks
