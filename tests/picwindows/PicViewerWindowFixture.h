#pragma once
// The fixture of the picture viewer window tests: the model fixture with a fake clock, scripted
// dialogs, and every viewer closed (and its window deleted) at the end.
#include "PicwindowsTestSupport.h"
#include "osbridge/PictureFixtures.h"

#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureWindowStatus.h"
#include "picwindows/WinPictureViewer.h"

#include "core/Clock.h"
#include "core/DialogService.h"
#include "files/OrvelFile.h"
#include "support/ScriptedDialogs.h"
#include "tasks/Task.h"
#include "tasks/TaskMng.h"

#include <QApplication>
#include <QCoreApplication>

#include <atomic>
#include <future>

namespace PicwindowsTest {

// Holds a one-worker task manager (the viewers' edits unless told) until Open() (or the end of
// the scope), so that tasks posted to it meanwhile wait. Open may come from another thread.
class WorkerGate {
 public:
  explicit WorkerGate(const std::shared_ptr<TaskMng>& worker = PictureViewerMng::Background()) {
    class Hold : public Task {
     public:
      explicit Hold(std::shared_future<void> until) : until_(std::move(until)) {}
      QString FullTypeName() const override { return QStringLiteral("PicEditTest.Hold"); }

     protected:
      Variant RunTask(const Variant&) override {
        until_.wait();
        return {};
      }

     private:
      std::shared_future<void> until_;
    };
    worker->AddTask(MakeTask<Hold>(opened_.get_future().share()));
  }
  ~WorkerGate() { Open(); }
  WorkerGate(const WorkerGate&) = delete;
  WorkerGate& operator=(const WorkerGate&) = delete;
  void Open() {
    if (!open_.exchange(true))
      opened_.set_value();
  }

 private:
  std::promise<void> opened_;
  std::atomic<bool> open_{false};
};

// A button no dialog has: the answer of a dialog that failed to show.
inline constexpr AlertButton kNoButton = static_cast<AlertButton>(99);

class ViewerWindowFixture : public ModelFixture {
 protected:
  ViewerWindowFixture() {
    Clock::Install(clock_);
    DialogService::Install(dialogs_);
  }
  ~ViewerWindowFixture() override {
    PictureViewerMng::CloseAllViewers(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DialogService::Install(nullptr);
    Clock::Install(nullptr);
  }

  // A 640 x 480 JPEG in the home folder, stored turned a quarter (orientation 6) when asked.
  std::shared_ptr<OrvelFile> Jpeg(const char* name, bool turned = false, int w = 640, int h = 480) {
    const std::filesystem::path item = home_.Path() / name;
    PictureFixtures::Write(item, PictureFixtures::Quadrants(w, h), "jpeg");
    if (turned)
      PictureFixtures::SetExifTag(item, "Exif.Image.Orientation", "6");
    return std::make_shared<OrvelFile>(item);
  }

  static WinPictureViewer* Window(const std::shared_ptr<PictureViewerInterface>& viewer) {
    return dynamic_cast<WinPictureViewer*>(viewer->ViewerWindow());
  }

  std::shared_ptr<Clock::FakeClock> clock_ = std::make_shared<Clock::FakeClock>(1000);
  std::shared_ptr<TestSupport::ScriptedDialogs> dialogs_ = std::make_shared<TestSupport::ScriptedDialogs>();
};

}  // namespace PicwindowsTest
