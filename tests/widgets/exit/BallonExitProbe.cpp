// A program that quits while a balloon preview is loading, the way a user quits the browser:
// the application object goes, then the process ends. The widgets tests run it.
// Exit status 0: the balloons' loader was stopped, its worker joined and the manager freed
// with the application object. 3: the manager outlived the application object (its worker may
// still run while the process tears down). A crash is a signal.
#include "../BallonTestFile.h"
#include "tasks/TaskMng.h"
#include "widgets/BallonViewer.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::weak_ptr<TaskMng> loader;
  {
    QApplication app(argc, argv);
    // Its preview decode is held until the probe lets it go, so that the load surely runs
    // when quitting starts.
    auto file = std::make_shared<WidgetsTest::FakeFile>("/nonexistent/slow.png");
    file->thumbnail = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
    file->blockPreview = true;
    BallonViewer viewer;
    viewer.ShowPreview(file);
    file->WaitEntered();
    loader = BallonViewer::Background();
    // Let go just before quitting: the decode may still be running as the application goes.
    file->Release();
  }
  return loader.expired() ? 0 : 3;
}
