#pragma once
// Set-up of the tests that write pictures the ways a user does: the folder viewers of the viewer
// command tests with picture viewers beside them, and the program's own picture writing (its
// exporter) registered over a picture output whose background jobs a test runs itself
// (RunPosted). Main thread.
#include "ExportTestSupport.h"
#include "ViewerCommandsSupport.h"

#include "export/ExportRegistration.h"

#include "core/AppPref.h"
#include "files/OrvelImgSaveFileTypes.h"
#include "files/SpFolders.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerSettings.h"
#include "support/FakeViewerServices.h"
#include "tasks/TaskMng.h"
#include "viewer/ViewerServices.h"

#include <memory>
#include <vector>

namespace ExportTest {

class WritePathsFixture : public ViewerTest::ViewerCommandsFixture {
 protected:
  WritePathsFixture() {
    SpFolders::DiscardCaches();
    PictureViewerSettings::InitPictureViewerSettings();
    OrvelImgSaveFileTypes::_Initialize();
    output_->post = [this](const std::shared_ptr<Task>& task) { posted_.push_back(task); };
    ExportRegistration::Register();
  }
  ~WritePathsFixture() override {
    PictureViewerMng::CloseAllViewers(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppPref::DiscardAppPref();
    SpFolders::DiscardCaches();
    PictureViewerSettings::PrefDict = nullptr;
  }

  // Runs the jobs posted so far on the background manager, to their ends.
  void RunPosted() {
    for (const std::shared_ptr<Task>& task : posted_) {
      TaskMng::BackGround()->AddTask(task);
      ASSERT_TRUE(TestSupport::PumpUntil([&] { return task->IsFinished(); }));
      EXPECT_EQ(task->ErrorCode(), 0);
    }
    posted_.clear();
  }

  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  TestSupport::ScopedTempDir runtime_{"XDG_RUNTIME_DIR"};
  std::shared_ptr<TestSupport::FakePictureOutput> output_ = std::make_shared<TestSupport::FakePictureOutput>();
  ServiceScope outputScope_ = PictureOutputService::Install(output_);
  SettingsDialogsConfirmed settings_;
  std::vector<std::shared_ptr<Task>> posted_;
};

}  // namespace ExportTest
