#pragma once
// Shared set-up of the viewer tests: the folder classes registered for the archive reader, a
// private home and data folder, fixed screens, a fixed workspace icon, logging captured, and
// the shared defaults put back after each test.
#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerBaseWindow.h"
#include "viewer/ViewerContentsUpdater.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"

#include "core/ErrMng.h"
#include "core/ScreenInfo.h"
#include "core/WinOrvelLog.h"
#include "files/OrvelComputerFolder.h"
#include "files/OrvelDesktopFolder.h"
#include "files/OrvelFolder.h"
#include "files/OrvelPickUpFolder.h"
#include "files/OrvelTrashFolder.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "tasks/TaskMng.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QImage>

#include <filesystem>

namespace ViewerTest {

// Closes and unregisters every viewer a test left open, after its window's preview workers have
// finished (so that their rows stay in this test's log), and deletes the closed windows.
inline void CloseAllViewers() {
  while (FolderViewerMng::ViewerMng_CountViewer() > 0) {
    auto viewer = FolderViewerMng::ViewerMng_GetViewerAtIndex(0);
    if (ViewerBaseWindow* window = viewer->ViewerWindow())
      if (const auto loader = window->Updater()->LoaderTM())
        TestSupport::PumpUntil([&] { return !loader->IsRunning(); });
    viewer->Close();
    FolderViewerMng::ViewerMng_UnRegisterViewerSelf(viewer);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs events until the window has settled (no resize waits for its full redraw, the contents
// updater's last tick found nothing to do), so no status pass or full redraw of the window's own
// is still on its way. A test that counts passes starts counting here: under load those can come
// after any other state the test waited for. False when it did not settle in time.
inline bool AwaitSettled(const ViewerBaseWindow& window) {
  return TestSupport::PumpUntil([&window] { return window.IsSettled(); });
}

// The workspace icon of every item in these tests: a red 8 x 8 square in the middle of a
// transparent picture, so that unpainted pixels of a tab icon can be told apart.
inline QImage FixedIcon(const QSize& size) {
  QImage icon(size, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  const int side = size.width() / 2;
  for (int y = size.height() / 4; y < size.height() / 4 + side; ++y)
    for (int x = size.width() / 4; x < size.width() / 4 + side; ++x)
      icon.setPixel(x, y, qRgb(255, 0, 0));
  return icon;
}

using TestSupport::LogCapture;

class ViewerFixture : public ::testing::Test {
 protected:
  ViewerFixture() : screens_({QRect(0, 0, 1440, 875)}) {
    OrvelFile::RegisterClass();
    OrvelFolder::RegisterClass();
    OrvelDesktopFolder::RegisterClass();
    OrvelPickUpFolder::RegisterClass();
    OrvelTrashFolder::RegisterClass();
    OrvelComputerFolder::RegisterClass();
    OrvelFile::SetIconSource([](const std::filesystem::path&, const QSize& size) { return FixedIcon(size); });
    ErrMng::SetSyslogSink([](int, const QString&) {});
  }
  ~ViewerFixture() override {
    OrvelFile::SetIconSource(nullptr);
    ErrMng::SetSyslogSink(nullptr);
    ViewerStatus::DefaultIconSize = 100;
    ViewerStatus::DefaultSortKey = 0;
    ViewerStatus::DefaultSortOrder = 0;
    ViewerWindowStatus::DefaultContainerWidth = 980;
    ViewerWindowStatus::DefaultContainerHeight = 720;
    ViewerWindowStatus::DefaultPreviwboxSize = 250;
    ViewerWindowStatus::DefaultSidebarVisible = true;
    ViewerWindowStatus::DefaultSidebarWidth = 240;
    ViewerWindowStatus::DefaultTabbarVisible = true;
    ViewerWindowStatus::DefaultToolbarVisible = true;
  }

  // A folder below the temporary home holding the named empty files.
  std::filesystem::path MakeFolder(const char* name, std::initializer_list<const char*> files = {}) {
    const std::filesystem::path folder = home_.Path() / name;
    std::filesystem::create_directories(folder);
    for (const char* file : files)
      QFile(QString::fromUtf8((folder / file).c_str())).open(QIODevice::WriteOnly);
    return folder;
  }

  TestSupport::ScopedTempDir home_{"HOME"};
  TestSupport::ScopedTempDir data_{"XDG_DATA_HOME"};
  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  LogCapture log_;
  ScopedFakeScreens screens_;
};

}  // namespace ViewerTest
