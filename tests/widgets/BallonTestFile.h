#pragma once
// A file item for balloon preview tests, whose pictures come from the test; it records what a
// load asked for, and its Preview can be held until the test lets it go. Called from the
// balloons' worker.
#include "files/OrvelFile.h"

#include <QImage>
#include <QStringList>

#include <condition_variable>
#include <mutex>

namespace WidgetsTest {

class FakeFile : public OrvelFile {
 public:
  explicit FakeFile(Path target, bool exists = true) : OrvelFile(target), path_(target), exists_(exists) {}

  QImage folderPreview, thumbnail, icon;
  bool blockPreview = false;  // Preview waits until Release

  bool Exists() override { return exists_; }
  Path FolderItem() override { return path_; }
  QImage PreviewFolder(int width, int height) override {
    Record(QStringLiteral("PreviewFolder %1x%2").arg(width).arg(height));
    return folderPreview;
  }
  QImage Preview(int width, int height, bool fixedSize) override {
    Record(QStringLiteral("Preview %1x%2 %3").arg(width).arg(height).arg(fixedSize));
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !blockPreview; });
    return thumbnail;
  }
  QImage Icon(int size, bool make) override {
    Record(QStringLiteral("Icon %1 %2").arg(size).arg(make));
    return icon;
  }

  QStringList Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void WaitEntered() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    blockPreview = false;
    changed_.notify_all();
  }

 private:
  void Record(const QString& call) {
    std::lock_guard lock(mutex_);
    calls_ << call;
  }
  const Path path_;
  const bool exists_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  QStringList calls_;
};

}  // namespace WidgetsTest
