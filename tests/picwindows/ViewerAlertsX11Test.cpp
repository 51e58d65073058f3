// Under a real X server with a window manager (openbox, started for the suite), as on a desktop:
// the notice of a picture shown with only part of its damaged file, opened as a later start hands
// it over while a folder window is in front, sits on the viewer that shows the picture.
#include "ViewerDialogScript.h"

#include "picwindows/PicViewRegistration.h"

#include "support/AlertPlace.h"
#include "support/TestSupport.h"
#include "support/WindowManager.h"
#include "viewer/OrvelViewersMng.h"
#include "viewer/ViewerServices.h"
#include "widgets/WindowOrder.h"

#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <memory>

namespace PicwindowsTest {
namespace {

class ViewerAlertsX11 : public ViewerDialogFixture {
 protected:
  static void SetUpTestSuite() { manager_ = std::make_unique<TestSupport::WindowManager>(); }
  static void TearDownTestSuite() { manager_.reset(); }
  ViewerAlertsX11() {
    Clock::Install(nullptr);
    WindowOrder::Install();
  }

  // The first two thirds of a JPEG of w x h: it decodes, with its lower part plain.
  std::filesystem::path Cut(const char* name, int w, int h) {
    const std::filesystem::path whole = Jpeg("whole.jpg", false, w, h)->FolderItem();
    QFile in(QFile::decodeName(whole.c_str()));
    QFile out(QFile::decodeName((home_.Path() / name).c_str()));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
    out.write(in.readAll().left(in.size() * 2 / 3));
    return home_.Path() / name;
  }

  // Viewers that open at 400 x 420, and the folder window at the bottom of the right half of the
  // screen, framed and in front.
  bool FolderInFront() {
    PicViewRegistration::Register();
    PictureViewerSettings::DefaultWindowWidth = 400;
    PictureViewerSettings::DefaultWindowHeight = 420;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    folder_.setGeometry(screen.center().x() + 40, screen.bottom() - 340, screen.width() / 2 - 80, 300);
    WindowOrder::ShowInFront(&folder_);
    return TestSupport::PumpUntil(
        [&] { return TestSupport::WindowManager::Framed(folder_) && QApplication::activeWindow() == &folder_; }, 60000);
  }

  static inline std::unique_ptr<TestSupport::WindowManager> manager_;
  ServiceScope windowsBefore_ = PictureWindowsService::Install(PictureWindowsService::Get());
  ServiceScope editsBefore_ = PictureEditService::Install(PictureEditService::Get());
  QMainWindow folder_;
};

// The folder window, at the bottom of the right half of the screen, is in front again when a
// large picture's decode lands, after its viewer was made: the notice is the viewer's all the
// same, centred on it.
TEST_F(ViewerAlertsX11, TheDamagedPictureNoticeSitsCentredOnItsViewer) {
  if (!TestSupport::WindowManager::Runs()) GTEST_SKIP() << "no window manager (openbox) to frame the notice";
  // Above four megapixels: decoded on the loader's worker.
  const std::filesystem::path picture = Cut("cut large.jpg", 2400, 1800);
  ASSERT_TRUE(FolderInFront());
  DialogService::Install(nullptr);  // the real notice
  TestSupport::AlertPlace notice([] {
    const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::GetFrontViewer();
    return viewer && Window(viewer) ? Window(viewer)->geometry() : QRect();
  });
  WorkerGate decodes(PictureViewerMng::Loader());
  // What a later start's hand-over runs: one opening of the files it names.
  OrvelViewersMng::OpenFolderItems({picture});
  const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::GetFrontViewer();
  ASSERT_TRUE(viewer);
  QWindow* const owner = Window(viewer)->windowHandle();
  ASSERT_FALSE(notice.seen());
  // The folder window in front again while the picture decodes.
  WindowOrder::ShowInFront(&folder_);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return WindowOrder::FrontToBack().front() == &folder_; }));
  decodes.Open();
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return notice.seen().has_value(); }, 60000)) << "no notice";
  const TestSupport::AlertPlace::Seen& seen = *notice.seen();
  ASSERT_FALSE(TestSupport::AlertPlace::Centred(
      TestSupport::AlertPlace::CentredPlace(seen.place.size(), folder_.geometry(), seen.screen), seen.target, seen.screen))
      << "over the folder window, the notice would be over the viewer too";
  EXPECT_EQ(seen.owner, owner) << "the notice is not the viewer's";
  EXPECT_TRUE(TestSupport::AlertPlace::Centred(seen.place, seen.target, seen.screen))
      << "the notice spans " << TestSupport::AlertPlace::Text(seen.place) << ", the viewer "
      << TestSupport::AlertPlace::Text(seen.target) << ", the folder window "
      << TestSupport::AlertPlace::Text(folder_.geometry());
  EXPECT_TRUE(seen.screen.contains(seen.frame)) << TestSupport::AlertPlace::Text(seen.frame);
  DialogService::Install(dialogs_);
}

// A small damaged picture is decoded as its viewer is made: the notice comes up before the window
// manager has placed the new viewer, and follows it to the place it is given.
TEST_F(ViewerAlertsX11, TheDamagedPictureNoticeFollowsAViewerJustMade) {
  if (!TestSupport::WindowManager::Runs()) GTEST_SKIP() << "no window manager (openbox) to frame the notice";
  const std::filesystem::path picture = Cut("cut small.jpg", 300, 200);
  ASSERT_TRUE(FolderInFront());
  DialogService::Install(nullptr);  // the real notice
  QPointer<QWidget> shown;
  TestSupport::AlertPlace notice([&] {
    const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::GetFrontViewer();
    if (viewer && Window(viewer)) shown = Window(viewer);
    return shown ? shown->geometry() : QRect();
  });
  OrvelViewersMng::OpenFolderItems({picture});
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return notice.seen().has_value(); }, 60000)) << "no notice";
  const TestSupport::AlertPlace::Seen& seen = *notice.seen();
  ASSERT_TRUE(shown);
  EXPECT_EQ(seen.owner, shown->windowHandle()) << "the notice is not the viewer's";
  EXPECT_TRUE(TestSupport::AlertPlace::Centred(seen.place, seen.target, seen.screen))
      << "the notice spans " << TestSupport::AlertPlace::Text(seen.place) << ", the viewer "
      << TestSupport::AlertPlace::Text(seen.target);
  EXPECT_TRUE(seen.screen.contains(seen.frame)) << TestSupport::AlertPlace::Text(seen.frame);
  DialogService::Install(dialogs_);
}

}  // namespace
}  // namespace PicwindowsTest
