#pragma once
// The fixture of the tests that start the whole program beside a FUSE volume: a home, settings,
// data and cache of the test's own, the folder the volume's server serves, the dialogs answered
// by script, and the program's start with its plug-in and registrations. A test sets an open
// hook (OrvelApp::SetOpenHook) that drives the started program, then calls Run. Main thread.
#include "app/AppLifeCycle.h"
#include "app/OrvelApp.h"
#include "app/StartUp.h"
#include "core/AppPref.h"
#include "files/SpFolders.h"
#include "osbridge/VolumeFacts.h"
#include "panels/OrvelFileViewPanel.h"
#include "search/HistorySearch.h"
#include "support/MainThreadFsGuard.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "themes/OrvelThemeMng.h"
#include "widgets/MenuModel.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QPoint>

#include <filesystem>
#include <vector>

const std::vector<StartUp::Registration>& OrvelRegistrations();

namespace TestSupport {

class StartedOnVolume : public testing::Test {
 protected:
  void SetUp() override {
    ForgetRun();
    SpFolders::DiscardCaches();
    options.pluginPath = ORVEL_GCD_PLUGIN_PATH;
    options.registrations = OrvelRegistrations();
  }
  void TearDown() override {
    MainThreadFsGuard::Stop();
    SpFolders::DiscardCaches();
    OrvelApp::SetOpenHook(nullptr);
    OrvelFileViewPanel::SetDragRunner(nullptr);
    ForgetRun();
  }
  // What a run keeps in memory, which a new process would not have: each test's run starts as
  // the program's first in its process, whichever test of the binary ran before.
  static void ForgetRun() {
    AppLifeCycle::ResetForTesting();
    AppPref::DiscardAppPref();
    OrvelThemeMng::ResetForTesting();
    HistorySearch::ResetForTest();
  }
  // The program's own start, inside the open hook: its life cycle installed and begun, and the
  // volume that holds item counted as one that may not answer (the tests' premise).
  static testing::AssertionResult Start(const std::filesystem::path& item, const std::filesystem::path& volume) {
    AppLifeCycle::Install({});
    AppLifeCycle::InitOrvel();
    if (VolumeFacts::MountTable().SlowVolumeOf(item) == volume) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the program does not count the FUSE volume as one that may not answer";
  }
  int Run() {
    int argc = 1;
    static char name[] = "orvel";
    char* argv[] = {name, nullptr};
    return StartUp::Run(argc, argv, options);
  }

  ScopedTempDir home{"HOME"};
  ScopedTempDir config{"XDG_CONFIG_HOME"};
  ScopedTempDir data{"XDG_DATA_HOME"};
  ScopedTempDir cache{"XDG_CACHE_HOME"};
  ScopedTempDir served;
  // Answers as a user taking the default button, or cancelling every other ask.
  ScopedDialogs dialogs;
  StartUp::Options options;
};

// Opens every menu of the bar as the user does: each runs its enabling pass and builds its
// entries.
inline void OpenEveryMenu() {
  for (QMenu* menu : MenuModel::Shared().Menus()) {
    menu->popup(QPoint(10, 10));
    PumpFor(20);
    menu->hide();
  }
}

}  // namespace TestSupport
