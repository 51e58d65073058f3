#pragma once
// Fixtures of the rename tests: a work folder, scripted alerts, files with content, and a fake
// viewer whose window is a real top-level widget.
#include "core/CoreTestSupport.h"
#include "fileops/ViewerInterface.h"
#include "support/TestSupport.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace RenameTest {

namespace fs = std::filesystem;

inline void Touch(const fs::path& p, const std::string& content = "x") {
  std::ofstream(p, std::ios::binary) << content;
}

inline std::string Content(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, sorted.
inline std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Sets or clears the immutable flag; false when this process may not.
inline bool SetImmutable(const fs::path& item, bool on) {
  const int fd = ::open(item.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

// A viewer with a real window (shown, so that it counts as open).
class FakeViewer : public ViewerInterface {
 public:
  FakeViewer() : window_(new QWidget) {
    window_->resize(400, 300);
    window_->show();
  }
  ~FakeViewer() override { delete window_.data(); }
  QWidget* ViewerWindow() override { return window_.data(); }
  QWidget* Window() const { return window_.data(); }
  void DropWindow() { delete window_.data(); }

 private:
  QPointer<QWidget> window_;
};

// A work folder and scripted alerts for every test.
class RenameFixture : public ::testing::Test {
 protected:
  TestSupport::ScopedTempDir temp_;
  CoreTest::ScopedDialogs dialogs_;

  fs::path Work(const std::string& name) const { return temp_.Path() / name; }
  const std::vector<AlertRequest>& Alerts() { return dialogs_->requests; }
};

}  // namespace RenameTest
