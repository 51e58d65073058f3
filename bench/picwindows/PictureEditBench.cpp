// The main-thread part of one edit of a 6000 x 4000 picture in the viewer (posting through the
// tab's editor, the landing on the history, the redraw with the thumbnail, one paint of the
// view), against the work it cannot avoid done directly, in turn in the same run: the release
// of the state before the edit to its swap file, one cache build and paint of the new picture
// in a picture view at the same scale, and one 250 x 250 paint of it. The edit on the worker is
// one that hands back a result made beforehand, so that the worker's share is only the
// hand-over. Also the growth of the resident memory at posting: the picture the worker gets
// must share the pixels of the tab's picture.
#include "../support/AlternatingPair.h"
#include "../support/BenchApplication.h"
#include "../support/BenchPhotos.h"
#include "../support/PictureViewerScene.h"
#include "core/MPicMng.h"
#include "files/OrvelFile.h"
#include "panels/PicEditServices.h"
#include "picview/CPicture.h"
#include "picview/MivoImgViewEdit.h"
#include "picwindows/PicViewRegistration.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerPictureEditor.h"
#include "picwindows/PictureViewerSettings.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureWindowStatus.h"
#include "picwindows/WinPictureViewer.h"
#include "tasks/PicEditTask.h"
#include "viewer/ViewerServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Hands back the picture it was made with.
class ReadyEdit : public PicEditTask {
 public:
  explicit ReadyEdit(QImage result) : result_(std::move(result)) {}
  QString FullTypeName() const override { return QStringLiteral("PictureEditBench.ReadyEdit"); }

 protected:
  QImage RunTask(const QImage&) override { return result_; }

 private:
  QImage result_;
};

struct Scene : PictureViewerScene {
  QImage edited;
};

Scene& TheScene() {
  static Scene* scene = [] {
    auto* made = new Scene;
    made->edited = made->opened.mirrored(true, false);
    auto makers = std::make_shared<PictureEditService>(*PictureEditService::Get());
    makers->Reflect = [made](bool, bool) -> std::shared_ptr<PicEditTask> { return MakeTask<ReadyEdit>(made->edited); };
    PictureEditService::Install(makers).KeepForRun();
    return made;
  }();
  return *scene;
}

// The resident memory now, in MB.
double ResidentMB() {
  long pages = 0;
  long resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_OneEditsMainThreadPart(benchmark::State& state) {
  Scene& scene = TheScene();
  std::shared_ptr<PictureViewerInterface> viewer;
  WinPictureViewer* window = nullptr;
  std::vector<double> growth;
  double scale = 1.0;  // the view's, for the direct paint at the same scale
  MivoImgViewEdit direct;
  AlternatingPair::RunPrepared(
      state, "edit_main_thread",
      [&] {
        viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(scene.photo));
        window = dynamic_cast<WinPictureViewer*>(viewer->ViewerWindow());
        viewer->Redraw(true);
        window->MView()->repaint();
        direct.resize(window->MView()->size());
        direct.show();
      },
      [&] {
        const double before = ResidentMB();
        window->MPicRefH_Action();
        growth.push_back(ResidentMB() - before);
        const std::shared_ptr<Task> posted = viewer->Status()->GetStatus()->GetEditor()->GetCrTask();
        while (posted && !posted->IsFinished())
          std::this_thread::yield();
        // The landing and its redraw, queued by the worker.
        QCoreApplication::sendPostedEvents();
        window->MView()->repaint();
        scale = window->MView()->ResizeScale();
      },
      "direct_work",
      [&] {
        CPicture previous(scene.opened, scene.photo);
        previous.SetIsChanged(true);
        previous.ReleaseNow();
        direct.SetImage(scene.edited);
        direct.SetResizeScale(scale);
        direct.repaint();
        QImage thumbnail = MPicMng::NewMPicture(250, 250, 32, 1, 1);
        QPainter g(&thumbnail);
        PicEditServices::PaintPicture(g, scene.edited, 1.0);
      },
      [&] {
        if (!viewer->Status()->GetStatus()->GetImg()->EnableUndo())
          state.SkipWithError("the edit did not land");
        viewer->Close(false);
        viewer.reset();
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      });
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["posting_rss_growth_MB"] = AlternatingPair::Median(growth);
  state.counters["picture_MB"] = double(scene.opened.sizeInBytes()) / (1024.0 * 1024.0);
  state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

}  // namespace

BENCHMARK(BM_OneEditsMainThreadPart)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
