#pragma once
// Shared set-up of the running slideshow's tests: the viewer fixture's private home, a private
// thumbnail cache and data folder, a fake clock whose wall time stands still, scripted keys and
// dialogs, picture fixtures, and every show window closed after each test.
#include "viewer/ViewerTestSupport.h"

#include "core/Clock.h"
#include "core/Exceptions.h"
#include "core/InputState.h"
#include "core/MainThread.h"
#include "core/RbExWinMng.h"
#include "core/WindowTransparentAnimater.h"
#include "files/OFList.h"
#include "files/OrvelFile.h"
#include "slideshow/MivoSlideView.h"
#include "slideshow/MivoSlideshow.h"
#include "slideshow/MivoSlideshowSettings.h"
#include "slideshow/SlideshowRegistration.h"
#include "slideshow/SlideshowTransitions.h"
#include "slideshow/WinMivoSlideShow.h"
#include "support/ScriptedDialogs.h"
#include "widgets/MivoTweenContainer.h"

#include <QApplication>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace SlideshowTest {

namespace fs = std::filesystem;

// A fake clock whose wall time moves only when the test sets it.
class WallClock : public Clock::FakeClock {
 public:
  // Not at 0, which a tween takes for "not started".
  WallClock() : FakeClock(1000 * 1000) {}
  int64_t WallMicroseconds() override { return wall; }
  int64_t wall = 0;
};

// A file whose preview drawing counts the calls made on the main thread, and fails on demand.
class CountingFile : public OrvelFile {
 public:
  using OrvelFile::OrvelFile;
  void PlotPreview(Graphics& g, int width, int height, QString* damage) override {
    if (MainThread::IsMainThread()) ++mainThreadPlots;
    if (fails) throw IOException(QStringLiteral("injected"));
    OrvelFile::PlotPreview(g, width, height, damage);
  }
  int mainThreadPlots = 0;
  bool fails = false;
};

// OpenImage in reach, for the synchronous path's pixels.
class ProbeSlideView : public MivoSlideView {
 public:
  using MivoSlideView::OpenImage;
};

class SlideshowFixture : public ViewerTest::ViewerFixture {
 protected:
  SlideshowFixture() {
    SlideshowRegistration::Register();
    fs::create_directories(pictures_);
  }
  ~SlideshowFixture() override {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* show = dynamic_cast<WinMivoSlideShow*>(window); show && !show->IsClosed()) {
        RbExWinMng::SetAppQuitting(true);  // no fade: they close at once
        show->close();
        RbExWinMng::SetAppQuitting(false);
      }
    ViewerTest::CloseAllViewers();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // A picture file of one colour (a small red mark in the middle of a JPEG, to tell pictures
  // apart after compression).
  fs::path Picture(const std::string& name, const QColor& colour, QSize size = QSize(320, 240)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const fs::path file = pictures_ / name;
    EXPECT_TRUE(image.save(QString::fromStdString(file.string())));
    return file;
  }
  // count JPEGs of distinct colours.
  std::vector<fs::path> Pictures(int count) {
    std::vector<fs::path> files;
    for (int i = 0; i < count; ++i)
      files.push_back(Picture("p" + std::to_string(i) + ".jpg", QColor::fromHsv(i * 60 % 360, 200, 200)));
    return files;
  }
  static std::shared_ptr<OFList> List(const std::vector<fs::path>& files) {
    auto list = std::make_shared<OFList>();
    for (const fs::path& file : files) list->AddFile(MakeFile<CountingFile>(file));
    return list;
  }
  static CountingFile& Counting(const std::shared_ptr<OrvelFile>& file) { return dynamic_cast<CountingFile&>(*file); }

  // Settings for a windowed show of list: a 1 s dissolve, automatic play every 2 s.
  static std::shared_ptr<MivoSlideshowSettings> Settings(const std::shared_ptr<OFList>& list, bool repeat = false) {
    auto settings = std::make_shared<MivoSlideshowSettings>();
    settings->SetFiles(list);
    settings->IsRepeat = repeat;
    settings->IsFullScreen = false;
    settings->EffectLength = 1;
    settings->Interval = 2;
    settings->SetTransition(std::make_shared<RbCIDissolveTransition>());
    return settings;
  }

  // Runs the view's running change to its end.
  void FinishChange(MivoSlideView* view) {
    clock_->Advance(int64_t{60} * 1000 * 1000);
    if (MivoTweenContainer* tweener = view->GetTweener()) tweener->Action();
  }
  static bool IsChanging(MivoSlideView* view) {
    return view->GetTweener() && view->GetTweener()->Mode() != TimerMode::Off;
  }
  // Lets the show window's fade-out run to its end.
  void FinishFade(WinMivoSlideShow* window) {
    clock_->Advance(int64_t{2} * 1000 * 1000);
    if (auto animator = RbExWinMng::AnimatorFor(window)) animator->OnAction();
  }
  // Fires the armed automatic-play timer now.
  static void FireTimer(QTimer* timer) {
    ASSERT_TRUE(timer->isActive());
    timer->setInterval(0);
    ASSERT_TRUE(TestSupport::PumpUntil([timer] { return !timer->isActive(); }));
  }

  fs::path pictures_ = home_.Path() / "Pictures";
  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  std::shared_ptr<WallClock> clock_ = std::make_shared<WallClock>();
  Clock::ScopedClock clockScope_{clock_};
  ScopedFakeInput input_;
  TestSupport::ScopedDialogs dialogs_;
};

}  // namespace SlideshowTest
