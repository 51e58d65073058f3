// A program that quits while a balloon preview is loading, the way a user quits the browser:
// the application object goes, then the process ends. The widgets tests run it.
// Exit status 0: the balloons' loader was stopped, its worker joined and the manager freed
// with the application object. 3: the manager outlived the application object (its worker may
// still run while the process tears down). A crash is a signal.
#include "files/OrvelFile.h"
#include "tasks/TaskMng.h"
#include "widgets/BallonViewer.h"

#include <QApplication>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// A file whose preview decode blocks until the probe lets it go, so that the load is
// surely running when the probe starts quitting.
class SlowPreviewFile : public OrvelFile {
 public:
  explicit SlowPreviewFile(Path target) : OrvelFile(target), path_(std::move(target)) {}

  bool Exists() override { return true; }
  Path FolderItem() override { return path_; }
  QImage Preview(int width, int height, bool) override {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    return picture;
  }

  void WaitEntered() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  const Path path_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::weak_ptr<TaskMng> loader;
  {
    QApplication app(argc, argv);
    auto file = std::make_shared<SlowPreviewFile>("/nonexistent/slow.png");
    BallonViewer viewer;
    viewer.ShowPreview(file);
    file->WaitEntered();
    loader = BallonViewer::Background();
    // The decode finishes while the application object is being destroyed.
    file->Release();
  }
  return loader.expired() ? 0 : 3;
}
