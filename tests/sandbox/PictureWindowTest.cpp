// The picture view test window: the scroll bars show the view's own offsets and ranges after
// every update, the slider sets the scale, and a failed open changes nothing.
#include "sandbox/SandboxRegistration.h"
#include "sandbox/WinDebugSandBox_OpenPicture.h"
#include "sandbox/WinDebugSandBox_Picture.h"
#include "sandbox/WinDebugSandbox_PicResizer.h"

#include "osbridge/PictureFixtures.h"
#include "picview/MivoImgView.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

using TestSupport::OnExit;
using TestSupport::ScopedDialogs;
using TestSupport::ScopedTempDir;

// Compares the scroll bars with the view they steer, using this small snapshot of a bar's range
// and value. An open, a slider move, a bar move or a window resize changes the view, and the
// window then writes the view's ranges and offsets back into both bars. A range is half of what
// the scaled picture exceeds the view by, to either side of 0, so 0 means centred. The fixture
// scripts the open dialog and builds the pictures; the last test reaches the windows through the
// launcher instead.
struct PictureBar {
  int minimum;
  int maximum;
  int value;
  bool operator==(const PictureBar&) const = default;
};

// gtest prints compared values with this operator, so a failed check reads "-253..253 at 0"
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const PictureBar& bar) {
  return out << bar.minimum << ".." << bar.maximum << " at " << bar.value;
}

PictureBar PictureBarOf(const QScrollBar* bar) { return {bar->minimum(), bar->maximum(), bar->value()}; }

class PictureWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    window = WinDebugSandBox_Picture::Instance();
    window->show();
    view = window->Control<MivoImgView>("ImgView");
    sbx = window->Control<QScrollBar>("SBX");
    sby = window->Control<QScrollBar>("SBY");
    slider = window->Control<QSlider>("Slider1");
    // The test bodies use these pointers unchecked; gtest skips the body when this fails.
    ASSERT_TRUE(view && sbx && sby && slider);
  }
  // The tests expect untouched controls at their start, so no window may outlive its test.
  void TearDown() override { delete window.data(); }

  std::filesystem::path Picture(const char* name, int width, int height) {
    const std::filesystem::path file = dir.Path() / name;
    PictureFixtures::Write(file, PictureFixtures::Quadrants(width, height), "png");
    return file;
  }
  // Does not check that the file exists or is a picture, so failing opens can go through it too.
  void Open(const std::filesystem::path& file) {
    dialogs->openAnswers.push_back(file);
    window->Control<QPushButton>("PushButton1")->click();
  }

  ScopedTempDir dir;
  ScopedDialogs dialogs;
  QPointer<WinDebugSandBox_Picture> window;
  MivoImgView* view = nullptr;
  QScrollBar* sbx = nullptr;
  QScrollBar* sby = nullptr;
  QSlider* slider = nullptr;
};

TEST_F(PictureWindowTest, WithoutAPictureEveryUpdateSnapsTheBarsToZero) {
  EXPECT_EQ(window->windowTitle(), "名称未設定");
  EXPECT_EQ(window->Content()->size(), QSize(552, 462));
  EXPECT_EQ(view->geometry(), QRect(20, 19, 494, 374));
  EXPECT_EQ(view->ResizeScale(), 1.0);
  // These are the bar's values before any update: the range 0 to 100 does not come from the view
  // yet.
  EXPECT_EQ(PictureBarOf(sbx), (PictureBar{0, 100, 0}));
  EXPECT_EQ(slider->value(), 100);

  // Moved before any update: the view stays centred and the bar follows it back.
  sbx->setValue(50);
  EXPECT_EQ(view->ScrollX(), 0);
  EXPECT_EQ(PictureBarOf(sbx), (PictureBar{0, 0, 0}));
  EXPECT_EQ(PictureBarOf(sby), (PictureBar{0, 0, 0}));
  // The slider counts in percent, and the view keeps the scale even with no picture to draw.
  slider->setValue(250);
  EXPECT_EQ(view->ResizeScale(), 2.5);
  EXPECT_EQ(PictureBarOf(sbx), (PictureBar{0, 0, 0}));
  EXPECT_EQ(PictureBarOf(sby), (PictureBar{0, 0, 0}));
}

TEST_F(PictureWindowTest, TheBarsFollowThePictureTheScaleAndTheirOwnMoves) {
  Open(Picture("big.png", 1000, 800));
  ASSERT_EQ(view->Image().size(), QSize(1000, 800));
  // (1000 - 494) / 2 = 253 and (800 - 374) / 2 = 213.
  EXPECT_EQ(PictureBarOf(sbx), (PictureBar{-253, 253, 0}));
  EXPECT_EQ(PictureBarOf(sby), (PictureBar{-213, 213, 0}));

  slider->setValue(300);
  EXPECT_EQ(view->ResizeScale(), 3.0);
  // At scale 3 the picture is 3000 x 2400, which gives (3000 - 494) / 2 = 1253 and (2400 - 374) /
  // 2 = 1013.
  EXPECT_EQ(PictureBarOf(sbx), (PictureBar{-1253, 1253, 0}));
  EXPECT_EQ(PictureBarOf(sby), (PictureBar{-1013, 1013, 0}));

  sbx->setValue(100);
  EXPECT_EQ(view->ScrollX(), 100);
  EXPECT_EQ(PictureBarOf(sbx), (PictureBar{-1253, 1253, 100}));
  // The lowest value of the range, so the very end must be reachable and not be cut short.
  sby->setValue(-1013);
  EXPECT_EQ(view->ScrollY(), -1013);
  EXPECT_EQ(PictureBarOf(sby), (PictureBar{-1013, 1013, -1013}));

  // Zooming out: the offsets shrink with the scale and the bars show them within the new ranges.
  slider->setValue(100);
  // A scroll bar holds its value within its range, so equality with the view's offset also proves
  // that the offset lies within the new range. The exact offset is left open; the check below only
  // asks that the vertical one has not jumped back to the centre.
  EXPECT_EQ(PictureBarOf(sbx), (PictureBar{-253, 253, int(view->ScrollX())}));
  EXPECT_EQ(PictureBarOf(sby), (PictureBar{-213, 213, int(view->ScrollY())}));
  EXPECT_LT(view->ScrollY(), 0);

  // Small enough to fit: both ranges close, the picture centred.
  slider->setValue(5);
  EXPECT_EQ(PictureBarOf(sbx), (PictureBar{0, 0, 0}));
  EXPECT_EQ(PictureBarOf(sby), (PictureBar{0, 0, 0}));
}

TEST_F(PictureWindowTest, ANewPictureKeepsTheSlidersScale) {
  // Set before the open, so a picture that reset the scale to 1 would show.
  slider->setValue(200);
  Open(Picture("small.png", 300, 100));
  EXPECT_EQ(view->ResizeScale(), 2.0);
  EXPECT_EQ(PictureBarOf(sbx), (PictureBar{-53, 53, 0}));  // (600 - 494) / 2
  EXPECT_EQ(PictureBarOf(sby), (PictureBar{0, 0, 0}));     // 200 fits in 374
}

TEST_F(PictureWindowTest, ResizingTheWindowMovesTheRanges) {
  Open(Picture("big.png", 1000, 800));
  window->resize(window->width() + 100, window->height() + 50);
  QApplication::processEvents();
  // The view takes up the whole growth of the window: 494 + 100 and 374 + 50. The ranges shrink by
  // half of that, 253 - 50 = 203 and 213 - 25 = 188.
  ASSERT_EQ(view->size(), QSize(594, 424));
  EXPECT_EQ(PictureBarOf(sbx), (PictureBar{-203, 203, 0}));
  EXPECT_EQ(PictureBarOf(sby), (PictureBar{-188, 188, 0}));
  // The bar stays just under the view, whose lower end is 19 + 424 = 443, and is as wide as the
  // view.
  EXPECT_EQ(sbx->geometry(), QRect(20, 444, 594, 16));
}

TEST_F(PictureWindowTest, ACancelOrAFileThatIsNoPictureChangesNothing) {
  Open(Picture("big.png", 1000, 800));
  // An offset other than 0 makes a reset visible, which a centred picture would hide.
  sbx->setValue(-40);
  const QImage shown = view->Image();

  window->Control<QPushButton>("PushButton1")->click();  // nothing scripted: cancelled
  const std::filesystem::path text = dir.Path() / "notes.txt";
  {
    QFile file(QString::fromStdString(text.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no picture here\n");
  }
  Open(text);
  Open(dir.Path() / "missing.png");

  // The first picture, the cancel, the text file and the missing file: the dialog was asked each
  // time, so the failed opens really ran.
  EXPECT_EQ(dialogs->openAsks.size(), 4u);
  EXPECT_EQ(view->Image(), shown);
  EXPECT_EQ(view->ScrollX(), -40);
  EXPECT_EQ(PictureBarOf(sbx), (PictureBar{-253, 253, -40}));
  EXPECT_TRUE(dialogs->alerts.empty());
}

TEST(SandboxPictureWindows, TheLauncherShowsEachByItsClassName) {
  // The launcher finds windows by name in the table filled here, so this comes before the first
  // ShowWindow.
  SandboxRegistration::Register();
  // The instance parameter is auto because each window class returns its own pointer type; the
  // QPointer holds them all as QWidget.
  const auto shows = [](const char* className, auto instance) {
    EXPECT_TRUE(SandboxRegistration::ShowWindow(className)) << className;
    QPointer<QWidget> window = instance();
    EXPECT_TRUE(window->isVisible()) << className;
    EXPECT_TRUE(SandboxRegistration::ShowWindow(className));
    EXPECT_EQ(instance(), window.data()) << "a second show opened another window: " << className;
    // Removes the window before the next class is tried, so none is left open when the test ends.
    delete window.data();
  };
  shows("WinDebugSandBox_Picture", [] { return WinDebugSandBox_Picture::Instance(); });
  shows("WinDebugSandbox_PicResizer", [] { return WinDebugSandbox_PicResizer::Instance(); });
  shows("WinDebugSandBox_OpenPicture", [] { return WinDebugSandBox_OpenPicture::Instance(); });
}

}  // namespace
