// Writes docs/screens/prefs-folder-page.png (the folder view page, its row selected in the page
// list, the home folder in the well) and prefs-optional-page.png (the optional settings page, its
// update-check group off as long as no update check is handed over) into $ORVEL_SCREENSHOT_DIR. Run by hand, under Xvfb
// (xvfb-run -a -s "-screen 0 1280x1024x24") with QT_QPA_PLATFORM=xcb and
// ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/prefs/orvel_tests_prefs --gtest_also_run_disabled_tests --gtest_filter=*PrefsX11*
#include "PrefsTestSupport.h"

#include "panels/PanelsRegistration.h"

#include <QDir>
#include <QWindow>

namespace PrefsTest {
namespace {

class PrefsX11 : public PrefsFixture {
 protected:
  static void Shoot(WinAppPref* window, const char* file) {
    const QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
    ASSERT_FALSE(target.isEmpty());
    window->show();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    TestSupport::PumpFor(500);
    ASSERT_TRUE(window->grab().save(QDir(target).filePath(QString::fromLatin1(file)), "PNG"));
  }
};

TEST_F(PrefsX11, DISABLED_FolderPage) {
  // The folder browser's own cell drawing, as at start-up.
  PanelsRegistration::Register();
  OrvelFile::SetIconSource(nullptr);  // the desktop's folder icon rather than the tests' square
  FolderViewerMng::SetHomeFolder(MakeFolder("Pictures"));
  Shoot(WinAppPref::Instance(), "prefs-folder-page.png");
}

TEST_F(PrefsX11, DISABLED_OptionalPage) {
  WinAppPref* window = WinAppPref::Instance();
  window->Canvas1()->SelectAtIndex(3);
  window->PPConts()->setCurrentIndex(3);
  Shoot(window, "prefs-optional-page.png");
}

}  // namespace
}  // namespace PrefsTest
