// A blur of radius 10 on a 6000 x 4000 photo in the picture viewer, from OK in the filter's
// dialog (chosen through the Picture menu's handler) to the view painted with the result,
// against the filter engine's own render of the same filter on the same picture, in turn
// (target: within 1.3 x).
#include "../support/AlternatingPair.h"
#include "../support/BenchApplication.h"
#include "../support/PictureViewerScene.h"
#include "coreimage/CoreImageRegistration.h"
#include "coreimage/RbCIFilterApplier.h"
#include "coreimage/RbCIFilterClasses.h"
#include "files/OrvelFile.h"
#include "picedit/PicEditRegistration.h"
#include "picview/MivoImgViewEdit.h"
#include "picwindows/EditablePicture.h"
#include "picwindows/PicViewRegistration.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerSettings.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureWindowStatus.h"
#include "picwindows/WinPictureViewer.h"
#include "tasks/TaskMng.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

PictureViewerScene& TheScene() {
  static PictureViewerScene* scene = [] {
    auto* made = new PictureViewerScene;
    CoreImageRegistration::Register();
    PicEditRegistration::Register();
    return made;
  }();
  return *scene;
}

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Chooses the blur in the window, presses OK in its dialog as soon as it shows, then waits for
// the result to land and paints the view; the seconds from OK to the end of that paint, or a
// negative number when the edit did not land.
double OkToRedrawn(WinPictureViewer* window, const std::shared_ptr<EditablePicture>& picture) {
  Clock::time_point ok{};
  QTimer::singleShot(0, [&ok] {
    QWidget* dialog = QApplication::activeModalWidget();
    auto* button = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("PushButton1")) : nullptr;
    ok = Clock::now();
    if (button)
      button->click();
    else if (dialog)
      dialog->close();
  });
  if (!window->MPicCI_Action(QStringLiteral("MPicCIGaussianBlur")))
    return -1;
  while (!picture->EnableUndo())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QCoreApplication::sendPostedEvents();
  window->MView()->repaint();
  return Since(ok);
}

double EngineRender(const QImage& picture) {
  const Clock::time_point start = Clock::now();
  auto blur = std::make_shared<RbCIGaussianBlur>();
  blur->inputRadius(10);
  RbCoreImage::RbCIFilterApplier applier(picture, blur);
  const QImage out = applier.ExecuteFilter(nullptr, true);
  benchmark::DoNotOptimize(out.constBits());
  return out.isNull() ? -1 : Since(start);
}

void BM_BlurOkToRedrawn(benchmark::State& state) {
  PictureViewerScene& scene = TheScene();
  std::vector<double> measured, yardstick, ratios;
  for (auto _ : state) {
    const auto viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(scene.photo));
    auto* window = dynamic_cast<WinPictureViewer*>(viewer->ViewerWindow());
    viewer->Redraw(true);
    window->MView()->repaint();
    const double m = OkToRedrawn(window, viewer->Status()->GetStatus()->GetImg());
    // The worker's later work (the swap file of the picture before the edit) ends before the
    // yardstick runs, so that it takes no core from it.
    while (!PictureViewerMng::Background()->GetCrTask().empty() || PictureViewerMng::Background()->TaskCount() > 0) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QCoreApplication::sendPostedEvents();
    viewer->Close(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double y = EngineRender(scene.opened);
    if (m < 0 || y < 0) {
      state.SkipWithError(m < 0 ? "the blur did not land" : "the engine rendered nothing");
      return;
    }
    measured.push_back(m);
    yardstick.push_back(y);
    ratios.push_back(m / y);
    state.SetIterationTime(m + y);
  }
  state.counters["ok_to_redrawn_ms"] = AlternatingPair::Median(measured) * 1e3;
  state.counters["engine_render_ms"] = AlternatingPair::Median(yardstick) * 1e3;
  state.counters["ratio"] = AlternatingPair::Median(ratios);
}

}  // namespace

BENCHMARK(BM_BlurOkToRedrawn)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
