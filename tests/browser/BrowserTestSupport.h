#pragma once
// Shared by the side bar tests.
#include "support/TestSupport.h"
#include "tasks/TaskMng.h"
#include "widgets/BallonViewer.h"

#include <memory>

namespace BrowserTest {

// Runs the event loop until the balloons' loader and the application's background manager are
// idle, so that no preview load of a test outlives its folders or the process.
inline void AwaitBackgroundWork() {
  for (const std::shared_ptr<TaskMng>& manager : {BallonViewer::Background(), TaskMng::BackGround()})
    if (manager) TestSupport::PumpUntil([&] { return !manager->IsRunning(); });
}

}  // namespace BrowserTest
