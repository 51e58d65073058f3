/*
 * Installs, for the rest of the run, a preferences service that always reports itself available
 * and shows the one WinAppPref window, built when needed.
 */
#include "prefs/PrefsRegistration.h"

#include "prefs/WinAppPref.h"

#include "app/AppServices.h"
#include "widgets/WindowOrder.h"

#include <memory>

namespace PrefsRegistration {
namespace {

class PrefsWindowService : public PrefsService {
 public:
  bool IsAvailable() const override { return true; }
  void ShowPreferences() override {
    WindowOrder::ShowInFront(WinAppPref::Instance());
  }
};

}  // namespace

void Register() { PrefsService::Install(std::make_shared<PrefsWindowService>()).KeepForRun(); }

}  // namespace PrefsRegistration
