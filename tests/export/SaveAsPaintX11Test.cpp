// Under a real X server (Xvfb): while Save As writes a large picture as PNG, the picture viewer's
// window still answers a paint.
#include "ExportTestSupport.h"
#include "viewer/OrvelImgSaveMng.h"
// The picture viewer's fixture, for its Save As through the program's picture writing.
#include "../picwindows/ViewerDialogScript.h"

#include "core/MainThread.h"
#include "files/OrvelImgSaveFileTypes.h"
#include "picview/MivoImgViewEdit.h"
#include "picwindows/EditablePicture.h"
#include "support/FakeViewerServices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImageReader>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <future>

namespace {

namespace fs = std::filesystem;

class SaveAsX11 : public PicwindowsTest::ViewerDialogFixture {
 protected:
  // The window paints on the real clock.
  SaveAsX11() {
    Clock::Install(nullptr);
    OrvelImgSaveFileTypes::_Initialize();
  }

  std::shared_ptr<TestSupport::FakePictureOutput> output_ = std::make_shared<TestSupport::FakePictureOutput>();
  ServiceScope scope_ = PictureOutputService::Install(output_);
};

// The encode of a 24-megapixel picture waits until the view, asked to update once it started,
// has painted (a minute at most: a main thread held by the encode never paints, and the test
// then fails instead of hanging); the file is written whole afterwards.
TEST_F(SaveAsX11, TheWindowPaintsWhileALargePictureIsWrittenAsPng) {
  const auto viewer = PictureViewerInterface::Create(Jpeg("large.jpg", false, 6000, 4000));
  const auto tab = viewer->Status()->GetStatus();
  WinPictureViewer* window = Window(viewer);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return window->isVisible() && window->windowHandle()->isExposed(); }));
  ASSERT_TRUE(TestSupport::PumpUntil(
      [&] { return tab->GetImg() && tab->GetImg()->Picture(false).size() == QSize(6000, 4000); }, 120000));
  MivoImgViewEdit* view = window->MView();

  std::promise<void> painted;
  const std::shared_future<void> paintSeen = painted.get_future().share();
  bool paintedWhileEncoding = false;
  std::atomic<bool> encoding{false};
  output_->makeExporter = [&](const QString& type) {
    return std::make_shared<ExportTest::EncodeHookExporter>(
        type,
        [view, paintSeen, &encoding] {
          encoding = true;
          MainThread::Post([view] { view->update(); });
          paintSeen.wait_for(std::chrono::minutes(1));
        },
        [&encoding] { encoding = false; });
  };
  struct PaintWatch : QObject {
    std::function<void()> onPaint;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) onPaint();
      return false;
    }
  } watch;
  watch.onPaint = [&] {
    if (!encoding || paintedWhileEncoding) return;
    paintedWhileEncoding = true;
    painted.set_value();
  };
  view->installEventFilter(&watch);

  const fs::path target = home_.Path() / "large.png";
  dialogs_->typedSaveAnswers.push_back({target, {}});
  EXPECT_TRUE(PictureViewerMng::SavePictureAs(tab));
  EXPECT_TRUE(paintedWhileEncoding);
  EXPECT_EQ(QImageReader(QFile::decodeName(target.c_str())).size(), QSize(6000, 4000));
  EXPECT_TRUE(dialogs_->alerts.empty());
}

}  // namespace
