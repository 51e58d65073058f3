#pragma once
// Fixtures of the rename tests: a work folder, scripted alerts, folder listings, and a fake
// viewer whose window is a real top-level widget.
#include "core/CoreTestSupport.h"
#include "fileops/ViewerWindowIF.h"
#include "support/TestSupport.h"

#include "FileOpsTestSupport.h"
#include "support/ScriptedDialogs.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace RenameTest {

namespace fs = std::filesystem;

using FileOpsTest::Content;
using FileOpsTest::SetImmutable;
using FileOpsTest::Touch;

// The names in a folder, sorted.
inline std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A viewer with a real window (shown, so that it counts as open).
class FakeViewer : public ViewerWindowIF {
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
  TestSupport::ScopedDialogs dialogs_;

  fs::path Work(const std::string& name) const { return temp_.Path() / name; }
  const std::vector<AlertRequest>& Alerts() { return dialogs_->alerts; }
};

}  // namespace RenameTest
