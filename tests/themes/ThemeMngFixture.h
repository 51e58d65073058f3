#pragma once
// A theme root in temporary data folders, an in-memory preference store, a scripted desktop
// appearance, scripted dialogs and a counting repaint hook, for the theme manager and its menu.
#include "ThemeFixture.h"

#include "core/DialogService.h"
#include "osbridge/SystemAppearance.h"
#include "support/ScriptedDialogs.h"
#include "themes/ThemeAppHooks.h"

#include <vector>

namespace ThemeTest {

class ScriptedAppearance : public AppearanceSource {
 public:
  bool dark = false;
  bool IsDark() override { return dark; }
  void Turn(bool toDark) {
    dark = toDark;
    emit Changed();
  }
};

// Counts the repaints a theme change asks for.
class CountingRefresh : public WindowsRefreshService {
 public:
  explicit CountingRefresh(int& count) : count_(count) {}
  bool IsAvailable() const override { return true; }
  void RefreshAll() override { ++count_; }

 private:
  int& count_;
};

class ThemeMngEnv : public Themes {
 public:
  ThemeMngEnv();
  ~ThemeMngEnv();
  // theme/style.ppref under the document name, with a compatibility version when compVersion > 0.
  void AddTheme(const QString& theme, const QString& name = QStringLiteral("Class:OrvelStyle"),
                int version = 100, int compVersion = 0, const QStringList& lines = {}) const;

  ScriptedAppearance* appearance = nullptr;  // owned by SystemAppearance
  std::shared_ptr<TestSupport::ScriptedDialogs> dialogs = std::make_shared<TestSupport::ScriptedDialogs>();
  int refreshes = 0;

 private:
  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  ServiceScope refresh_;
};

}  // namespace ThemeTest
