// The picture loading timing window: the time of the loader alone, the picture shown only after
// the time was told and fitted without enlarging, the failure message, and a cancel.
#include "sandbox/WinDebugSandBox_OpenPicture.h"

#include "core/Clock.h"
#include "osbridge/PictureFixtures.h"
#include "picview/MivoImgView.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using TestSupport::ScopedDialogs;
using TestSupport::ScopedTempDir;

// The two buttons behave alike except for the loader each one uses, so some tests run the same
// steps on both.
const char* const kOpenPictureButtons[] = {"PushButton1", "PushButton2"};

// Each test queues a file as the dialog's answer, clicks a button, and compares the recorded
// messages with the picture in the view. Time comes from a fake clock that moves only when a
// test's loader or alert handler advances it, so the times in the messages are exact.
class OpenPictureWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    window = WinDebugSandBox_OpenPicture::Instance();
    window->show();
    view = window->Control<MivoImgView>("View");
    // A fatal failure in SetUp() keeps the test body from running, so the tests may use the view
    // without a check of their own.
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override { delete window.data(); }

  void Press(const char* button, const std::filesystem::path& file) {
    // The answer has to be queued before the click, because the dialog is asked during it.
    dialogs->openAnswers.push_back(file);
    window->Control<QPushButton>(button)->click();
  }
  std::filesystem::path Write(const char* name, const QByteArray& bytes) {
    const std::filesystem::path file = dir.Path() / name;
    QFile out(QString::fromStdString(file.string()));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return file;
  }

  ScopedTempDir dir;
  ScopedDialogs dialogs;
  std::shared_ptr<Clock::FakeClock> clock = std::make_shared<Clock::FakeClock>(1'000'000);
  // Members are initialised in the order they are declared, so the clock has to stand above this
  // line.
  Clock::ScopedClock scopedClock{clock};
  QPointer<WinDebugSandBox_OpenPicture> window;
  MivoImgView* view = nullptr;
};

TEST_F(OpenPictureWindowTest, EachButtonTimesItsLoaderThenShowsThePictureFitted) {
  EXPECT_EQ(window->windowTitle(), "名称未設定");
  EXPECT_EQ(view->geometry(), QRect(20, 14, 560, 327));
  EXPECT_EQ(view->focusPolicy(), Qt::NoFocus);

  std::vector<std::string> loaded;
  QImage next;
  // Makes a loader that logs its name with the file, lets 12,345 microseconds pass and returns
  // whatever picture is in next at that moment. The name is captured by value because the
  // parameter is gone by the time the loader runs.
  const auto loader = [&](const char* name) {
    return [&, name](const std::filesystem::path& file) {
      loaded.push_back(name + (":" + file.filename().string()));
      clock->Advance(12'345);
      return next;
    };
  };
  window->SetLoaders(loader("cg"), loader("ql"));
  // The message comes while the view still shows what it showed before.
  std::vector<QSize> shownAtMessage;
  dialogs->onAlert = [&](const AlertRequest&) { shownAtMessage.push_back(view->Image().size()); };

  next = QImage(200, 100, QImage::Format_ARGB32_Premultiplied);
  next.fill(Qt::red);
  Press("PushButton1", "/nowhere/a.png");
  // Larger than the view: fitted whole, 1120 x 654 at half its size.
  next = QImage(1120, 654, QImage::Format_ARGB32_Premultiplied);
  next.fill(Qt::blue);
  Press("PushButton2", "/nowhere/b.png");

  EXPECT_EQ(loaded, (std::vector<std::string>{"cg:a.png", "ql:b.png"}));
  EXPECT_EQ(dialogs->AlertMessages(), (QStringList{"12.345ms", "12.345ms"}));
  // At the first message the view was still empty, and at the second it still held the first
  // picture, so the time is told before the picture changes.
  EXPECT_EQ(shownAtMessage, (std::vector<QSize>{QSize(0, 0), QSize(200, 100)}));
  EXPECT_EQ(view->Image().size(), QSize(1120, 654));
  // The view is 560 x 327, so both sides of the picture need the same factor: 560 / 1120 = 327 /
  // 654 = 0.5.
  EXPECT_DOUBLE_EQ(view->ResizeScale(), 0.5);
  EXPECT_EQ(view->ScrollX(), 0);

  // A small picture after a large one is shown at its own size again, centred.
  next = QImage(200, 100, QImage::Format_ARGB32_Premultiplied);
  // Moves the scroll position away from zero, so that the zeros below show that a new picture
  // resets it.
  view->SetScrollXY(40, 40);
  Press("PushButton1", "/nowhere/c.png");
  // Enlarging to fit would have given 560 / 200 = 2.8; the scale stops at 1.
  EXPECT_EQ(view->ResizeScale(), 1.0);
  EXPECT_EQ(view->ScrollX(), 0);
  EXPECT_EQ(view->ScrollY(), 0);
}

TEST_F(OpenPictureWindowTest, TheTimeIsTheLoadersAloneInMilliseconds) {
  const struct {
    int64_t micros;
    const char* shown;
  } rows[] = {{0, "0ms"}, {1, "0.001ms"}, {2'000'000, "2000ms"}, {500, "0.5ms"}};
  for (const auto& row : rows) {
    // The loader refers to this round's row, so it is set anew each time. The second loader may be
    // null because only the first button is pressed.
    window->SetLoaders(
        [&](const std::filesystem::path&) {
          clock->Advance(row.micros);
          return QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
        },
        nullptr);
    // Time spent in the dialog before and in the message after is not counted.
    dialogs->onAlert = [&](const AlertRequest&) { clock->Advance(777'000); };
    Press("PushButton1", "/nowhere/p.png");
  }
  // Microseconds are divided by 1,000 and zeros at the end are dropped, so 500 is shown as 0.5 and
  // 2,000,000 as 2000.
  EXPECT_EQ(dialogs->AlertMessages(), (QStringList{"0ms", "0.001ms", "2000ms", "0.5ms"}));
}

TEST_F(OpenPictureWindowTest, TheRealLoadersOpenAPictureAndFailOnText) {
  PictureFixtures::Write(dir.Path() / "p.png", PictureFixtures::Quadrants(200, 100), "png");
  const std::filesystem::path text = Write("notes.txt", "not a picture\n");
  // SetLoaders() is not called in this test, so the window's own loaders run. Nothing advances the
  // clock, which is why each success reports 0ms.
  for (const char* button : kOpenPictureButtons) {
    SCOPED_TRACE(button);
    // Empties the view, so that the second button cannot pass on the picture the first one left
    // there.
    view->SetImage(QImage());
    Press(button, dir.Path() / "p.png");
    EXPECT_EQ(view->Image().size(), QSize(200, 100));
    // The nearest quadrant colour is compared, so a small shift in colour while loading does no
    // harm.
    EXPECT_EQ(PictureFixtures::NearestQuadrantColour(view->Image().pixel(10, 10)), PictureFixtures::kTopLeft);
    Press(button, text);
    // The text file failed to load and the picture from before is still shown.
    EXPECT_EQ(view->Image().size(), QSize(200, 100));
  }
  EXPECT_EQ(dialogs->AlertMessages(),
            (QStringList{"0ms", "ファイルの展開に失敗しました", "0ms", "ファイルの展開に失敗しました"}));
}

TEST_F(OpenPictureWindowTest, AFailureKeepsThePictureAndACancelShowsNothing) {
  int calls = 0;
  QImage next(300, 200, QImage::Format_ARGB32_Premultiplied);
  // The loader reads next at each call, so setting it to a null image below turns the same loader
  // into a failing one.
  const auto loader = [&](const std::filesystem::path&) {
    ++calls;
    return next;
  };
  window->SetLoaders(loader, loader);
  Press("PushButton2", "/nowhere/ok.png");
  next = QImage();
  for (const char* button : kOpenPictureButtons) Press(button, "/nowhere/broken.png");
  // mid(1) skips the first message, which is the time of the picture that loaded.
  EXPECT_EQ(dialogs->AlertMessages().mid(1), (QStringList{"ファイルの展開に失敗しました", "ファイルの展開に失敗しました"}));
  EXPECT_EQ(view->Image().size(), QSize(300, 200));

  for (const char* button : kOpenPictureButtons) window->Control<QPushButton>(button)->click();  // cancelled
  // One load succeeded and two failed. The cancelled presses never reached a loader.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(dialogs->alerts.size(), 3u);
  // Five presses asked for a file, but only the three with an answer led to a message.
  EXPECT_EQ(dialogs->openAsks.size(), 5u);
}

}  // namespace
