/*
 * Drives the icon dialog through its real widgets and checks what it shows, what it writes into
 * its IconMaker and which maker it returns. Showing the dialog blocks, so the interaction is
 * queued on a timer beforehand and runs inside that call. The preview tests leave the dialog
 * hidden: they assign TargetFiles and Maker directly, grab the preview widget as an image and
 * probe single pixels. The shared instance and a disabled screenshot writer are handled outside
 * the fixture with their own windows.
 */
#include "export/WinCreateIcon.h"

#include "export/IconMaker.h"

#include "files/OrvelFile.h"
#include "messages/MC.h"

#include "support/TestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using TestSupport::ScopedTempDir;

namespace {

class WinCreateIconTest : public testing::Test {
 protected:
  // The default maker is static and keeps settings changed through the dialog, so without this
  // reset one test's choices would show up in the next.
  void TearDown() override { IconMaker::SetDefaultMaker(nullptr); }

  // Files with nothing to draw an icon from.
  WinCreateIcon::Files TextFiles(int count) {
    WinCreateIcon::Files files;
    for (int i = 0; i < count; ++i) {
      const fs::path item = dir_.Path() / ("note" + std::to_string(i) + ".txt");
      QFile file(QString::fromStdString(item.native()));
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("text");
      files.push_back(MakeFile<OrvelFile>(item));
    }
    return files;
  }

  // Runs the dialog; inside runs while it is up, then presses OK or Cancel.
  std::shared_ptr<IconMaker> Answer(const WinCreateIcon::Files& files, std::shared_ptr<IconMaker> maker,
                                    const std::function<void()>& inside, bool ok) {
    // Capturing by reference is sound because the show call below does not return until the click
    // in here has closed the dialog. The timer has to be queued first, since nothing after that
    // call runs while the dialog is up.
    QTimer::singleShot(0, &window_, [&] {
      EXPECT_TRUE(window_.isVisible());
      EXPECT_TRUE(window_.isModal());
      inside();
      (ok ? window_.PushButton3() : window_.PushButton4())->click();
    });
    return window_.ShowWithParentAndFiles(nullptr, files, std::move(maker));
  }

  // Members are built in this order and destroyed in reverse, so both folders exist before the
  // window and outlast it.
  ScopedTempDir cache_{"XDG_CACHE_HOME"};
  ScopedTempDir dir_;
  WinCreateIcon window_;
};

TEST_F(WinCreateIconTest, ShowsTheDefaultMakersSettingsAndAnswersItOnOk) {
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(window_.windowTitle(), MC::Act_CreateIcon());
  EXPECT_EQ(window_.size(), QSize(506, 322));
  // The shadow slider stands at 10 before a maker is loaded. The 0 read inside the dialog
  // therefore proves that showing it copied the maker's settings into the sliders.
  EXPECT_EQ(window_.SlShadow()->value(), 10);
  const auto answer = Answer(TextFiles(1), nullptr, [&] {
    EXPECT_EQ(window_.PMImgDrawMethod()->currentIndex(), 1);
    EXPECT_EQ(window_.SlCounerRound()->value(), 0);
    EXPECT_EQ(window_.SlFrameBorder()->value(), 25);
    EXPECT_EQ(window_.SlShadow()->value(), 0);
    EXPECT_EQ(window_.LbPreviewIndex()->text(), "1/1");
    window_.PMImgDrawMethod()->setCurrentIndex(0);
  }, true);
  // Passing no maker selects the default one, and the answer is that same object, so the draw
  // method picked above is visible in its ShouldCover.
  EXPECT_EQ(answer, IconMaker::DefaultMaker());
  EXPECT_FALSE(answer->GetSettings().ShouldCover);
  EXPECT_FALSE(window_.isVisible());
  // No timer is queued here, so with an empty list the call has to return on its own; a dialog
  // that opened would wait forever.
  EXPECT_EQ(window_.ShowWithParentAndFiles(nullptr, {}, nullptr), nullptr);
}

TEST_F(WinCreateIconTest, SlidersStoreTenthsAndCancelKeepsWhatWasMoved) {
  auto maker = std::make_shared<IconMaker>();
  // A slider counts tenths of a percent and the conversion cuts off: 2.56 gives 25.6 and shows as
  // 25. Writing that back would turn the setting into 2.5, which the check inside the dialog would
  // catch.
  maker->SetSettings({.FrameBorderPercent = 2.56});
  const auto answer = Answer(TextFiles(1), maker, [&] {
    EXPECT_EQ(window_.SlFrameBorder()->value(), 25);
    EXPECT_DOUBLE_EQ(maker->GetSettings().FrameBorderPercent, 2.56);  // setting the slider wrote nothing
    window_.SlFrameBorder()->setValue(26);
    window_.SlCounerRound()->setValue(137);
    window_.SlShadow()->setValue(35);
  }, false);
  EXPECT_EQ(answer, nullptr);
  // Cancel withholds the answer but does not roll back, because the sliders write into the
  // caller's maker as they move: 26 became 2.6, 137 became 13.7 and 35 became 3.5.
  const IconMaker::Settings kept = maker->GetSettings();
  EXPECT_DOUBLE_EQ(kept.FrameBorderPercent, 2.6);
  EXPECT_DOUBLE_EQ(kept.CornerRoundPercent, 13.7);
  EXPECT_DOUBLE_EQ(kept.ShadowSizePercent, 3.5);
}

TEST_F(WinCreateIconTest, TheIndexButtonsStopAtBothEnds) {
  // The next clicks run before the prev clicks. With {3, 3, 0} the index goes 1, 2, 3 and the
  // third click changes nothing; with {3, 2, 1} it reaches 3 and steps back to 2.
  const struct {
    int files;
    int next;
    int prev;
    const char* shown;
  } cases[] = {{1, 1, 0, "1/1"}, {1, 1, 1, "1/1"}, {3, 3, 0, "3/3"}, {3, 0, 1, "1/3"}, {3, 2, 1, "2/3"}};
  for (const auto& c : cases) {
    const WinCreateIcon::Files files = TextFiles(c.files);
    Answer(files, nullptr, [&] {
      for (int i = 0; i < c.next; ++i) window_.BBNext()->click();
      for (int i = 0; i < c.prev; ++i) window_.BBPrev()->click();
      EXPECT_EQ(window_.LbPreviewIndex()->text(), c.shown);
      EXPECT_EQ(window_.GetPreviewOF(), files[size_t(window_.PreviewIndex)]);
    }, false);
    // One window serves all the cases, so the zero-based index goes back to the first file before
    // the next list is shown.
    window_.PreviewIndex = 0;
  }
}

TEST_F(WinCreateIconTest, AFileWithoutIconShowsItsIconAndANotice) {
  OrvelFile::SetIconSource([](const fs::path&, const QSize& size) {
    QImage icon(size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::red);
    return icon;
  });
  // The icon source is static, and a failing ASSERT leaves the test early, so the reset is tied to
  // scope exit.
  TestSupport::OnExit restore([] { OrvelFile::SetIconSource(nullptr); });
  window_.TargetFiles = TextFiles(1);
  window_.Maker = IconMaker::DefaultMaker();
  const QImage shot = window_.CaPreview()->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(256, 256));
  // The icon is a centred 64 pixel square: (256 - 64) / 2 = 96 is its first row and column, 96 +
  // 63 = 159 its last. The pixels just outside must differ.
  EXPECT_EQ(shot.pixelColor(96, 96), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(159, 159), QColor(Qt::red));
  EXPECT_NE(shot.pixelColor(95, 95), QColor(Qt::red));
  EXPECT_NE(shot.pixelColor(160, 160), QColor(Qt::red));
  // The notice's text sits on the line 212.
  const QColor background = shot.pixelColor(2, 250);
  // Finds the lowest row below the icon whose lightness differs from the background by more than
  // 40. If no text is drawn it stays -1 and the lower bound fails; the range 206 to 213 leaves
  // room for font differences around the baseline.
  int lowest = -1;
  for (int y = 170; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      if (std::abs(shot.pixelColor(x, y).lightness() - background.lightness()) > 40) lowest = std::max(lowest, y);
  EXPECT_GE(lowest, 206);
  EXPECT_LE(lowest, 213);
}

TEST_F(WinCreateIconTest, APictureFileIsPreviewedAtHalfSizeWithAnOutline) {
  const fs::path item = dir_.Path() / "red.png";
  QImage picture(300, 200, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString(item.native())));
  window_.TargetFiles = {MakeFile<OrvelFile>(item)};
  window_.Maker = std::make_shared<IconMaker>();
  const QImage shot = window_.CaPreview()->grab().toImage();
  // The probes go from the grey outline on the outermost pixels, through the white border at x =
  // 3, to the picture in the middle.
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(shot.pixelColor(255, 128), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(shot.pixelColor(128, 128), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(3, 128), QColor(Qt::white));
}

TEST(WinCreateIconShared, TheSharedWindowShowsNoFiles) {
  QPointer<WinCreateIcon> shared = WinCreateIcon::Instance();
  ASSERT_TRUE(shared);
  EXPECT_EQ(WinCreateIcon::Instance(), shared.data());
  EXPECT_FALSE(shared->isVisible());
  EXPECT_EQ(shared->LbPreviewIndex()->text(), "0/0");
  shared->BBNext()->click();
  EXPECT_EQ(shared->LbPreviewIndex()->text(), "1/0");
  EXPECT_EQ(shared->GetPreviewOF(), nullptr);
  shared->close();
  // Closing only schedules the deletion, and no event loop is running here to carry it out, so the
  // deferred delete is delivered by hand. The QPointer then turns null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(shared);
}

}  // namespace

namespace {

// Writes docs/screens/icon-window.png. Run by hand under Xvfb with QT_QPA_PLATFORM=xcb and
// ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/export/orvel_tests_export --gtest_also_run_disabled_tests --gtest_filter=*IconWindowScreenshot*
TEST(WinCreateIconScreens, DISABLED_IconWindowScreenshot) {
  const QByteArray folder = qgetenv("ORVEL_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "ORVEL_SCREENSHOT_DIR names the folder to write into";
  ScopedTempDir cache("XDG_CACHE_HOME");
  ScopedTempDir dir;
  const fs::path item = dir.Path() / "sunset.png";
  QImage picture(640, 480, QImage::Format_RGB32);
  // The gradient stays within a byte per channel: at the far corner red is 200 + 39, green 90 +
  // 119 and blue 60 + 111.
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgb(200 + x / 16, 90 + y / 4, 60 + (x + y) / 10));
  ASSERT_TRUE(picture.save(QString::fromStdString(item.native())));
  auto maker = std::make_shared<IconMaker>();
  maker->SetSettings({.CornerRoundPercent = 8, .FrameBorderPercent = 3, .ShadowSizePercent = 4});
  WinCreateIcon window;
  // The delay gives the shown window time to paint before the grab; the click afterwards ends the
  // blocking call below.
  QTimer::singleShot(1500, &window, [&] {
    EXPECT_TRUE(window.grab().save(QString::fromUtf8(folder) + "/icon-window.png"));
    window.PushButton4()->click();
  });
  window.ShowWithParentAndFiles(nullptr, {MakeFile<OrvelFile>(item), MakeFile<OrvelFile>(item)}, maker);
}

}  // namespace
