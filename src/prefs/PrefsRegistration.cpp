#include "prefs/PrefsRegistration.h"

#include "prefs/WinAppPref.h"

#include "app/AppServices.h"

#include <memory>

namespace PrefsRegistration {
namespace {

class PrefsWindowService : public PrefsService {
 public:
  bool IsAvailable() const override { return true; }
  void ShowPreferences() override {
    WinAppPref* window = WinAppPref::Instance();
    window->show();
    window->raise();
    window->activateWindow();
  }
};

}  // namespace

void Register() { PrefsService::Install(std::make_shared<PrefsWindowService>()).KeepForRun(); }

}  // namespace PrefsRegistration
