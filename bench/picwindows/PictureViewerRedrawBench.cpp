// The picture viewer window's first update of 20 tabs of 24 MP JPEGs with large tabs, against
// the work it cannot avoid done directly: decoding the current file, reading the size of the 19
// others from their headers, 20 blank 250 x 250 thumbnails, one smooth 250 x 250 downscale
// and one render of the picture view. And leaving an edited 24 MP tab against the release of
// its picture plus one 250 x 250 paint of it. Measured and yardstick alternate, round by round.
#include "../support/AlternatingPair.h"
#include "../support/BenchPhotos.h"
#include "core/ErrMng.h"
#include "core/MPicMng.h"
#include "files/OrvelFile.h"
#include "panels/PicEditServices.h"
#include "picview/CPicture.h"
#include "picview/MivoImgViewEdit.h"
#include "picwindows/EditablePicture.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerSettings.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureWindowStatus.h"
#include "picwindows/WinPictureViewer.h"
#include "viewer/ItemStatusTable.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Also the number of photo copies on disk, one for each tab.
constexpr int kTabs = 20;

struct Scene {
  QTemporaryDir config, data, cache, files;
  std::vector<fs::path> photos;
};

// Builds the scene on the first call and hands back the same one afterwards. It also creates the
// QApplication, so it has to run before any widget is made.
Scene& TheScene() {
  static Scene* scene = [] {
    // QApplication keeps a reference to argc and uses argv for its whole life, so both are static
    // rather than locals of this lambda.
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    // Qt picks its platform plug-in while the QApplication is constructed, so this has to be set
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);  // lives until the process ends
    ErrMng::SetSyslogSink([](int, const QString&) {});
    auto* made = new Scene;
    // The three folders are redirected before the settings are initialised below, so that paths
    // looked up through these variables lead to the temporary folders and not to the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(made->config.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(made->data.path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(made->cache.path()));
    OrvelFile::RegisterClass();
    PictureViewerSettings::InitPictureViewerSettings();
    const fs::path root = QFile::encodeName(made->files.path()).toStdString();
    const fs::path first = root / "photo24mp_0.jpg";
    // The 24 MP picture is generated and encoded once; the files for the tabs are made as copies
    // of it.
    BenchPhotos::WriteJpeg(first, BenchPhotos::Photo(6000, 4000));
    made->photos = BenchPhotos::Copies(root, "photo24mp", kTabs, first);
    return made;
  }();
  return *scene;
}

// A viewer whose 20 tabs hold the photos, not yet drawn; the last tab is current.
std::shared_ptr<PictureViewerInterface> TwentyTabs() {
  const auto viewer = PictureViewerInterface::Create(nullptr);
  viewer->Status()->SetIsTabSizeLarge(true);
  const auto table = viewer->Status()->StatusTable();
  for (int i = 0; i < kTabs; ++i) {
    if (i > 0)
      table->InsertNewStack(true, -1);
    // For i = 0 this fills the tab the viewer starts with. Later rounds rely on the stack just
    // inserted being the one GetStatus answers for.
    viewer->Status()->GetStatus()->File = std::make_shared<OrvelFile>(TheScene().photos[static_cast<size_t>(i)]);
  }
  return viewer;
}

// The caller gives the view its size, and one view serves every round.
void DirectWork(MivoImgViewEdit& view) {
  const Scene& scene = TheScene();
  // The last photo, because the last tab is the current one in TwentyTabs.
  const QImage picture = PictureViewerMng::OpenPicture(scene.photos.back());
  int64_t sizes = 0;
  // Stops at index 18, so 19 headers are read and the file decoded above is left out.
  // QImageReader::size leaves the pixels undecoded.
  for (int i = 0; i + 1 < kTabs; ++i)
    sizes += QImageReader(QFile::decodeName(scene.photos[static_cast<size_t>(i)].c_str())).size().width();
  std::vector<QImage> blanks;
  for (int i = 0; i < kTabs; ++i)
    blanks.push_back(MPicMng::NewMPicture(250, 250, 32, 1, 1));
  // Keeping the aspect ratio, 6000 x 4000 becomes about 250 x 166.
  const QImage small = picture.scaled(250, 250, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  view.SetImage(picture);
  view.SetScalAuto(1.0);
  QImage shown(view.size(), QImage::Format_ARGB32_Premultiplied);
  view.render(&shown);
  // Uses the results so that the compiler cannot drop the work that made them.
  benchmark::DoNotOptimize(sizes);
  benchmark::DoNotOptimize(small);
}

void BM_FirstRedrawOf20LargeTabs(benchmark::State& state) {
  // Called for its side effect: the widget declared below needs the QApplication.
  TheScene();
  std::shared_ptr<PictureViewerInterface> viewer;
  MivoImgViewEdit direct;
  direct.resize(720, 532);
  AlternatingPair::RunPrepared(
      state, "first_redraw", [&] { viewer = TwentyTabs(); }, [&] { viewer->Redraw(); }, "direct_work",
      [&] { DirectWork(direct); },
      [&] {
        viewer->Close(false);
        viewer.reset();
        // No event loop runs here, so objects waiting on deleteLater would pile up from round to
        // round unless their events are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      });
}

void BM_LeavingAnEditedTab(benchmark::State& state) {
  const Scene& scene = TheScene();
  const QImage opened = PictureViewerMng::OpenPicture(scene.photos.front());
  // Mirroring gives different pixels at the same size, so the edit leaves the amount of picture
  // data unchanged.
  const QImage edited = opened.mirrored(true, false);
  std::shared_ptr<PictureViewerInterface> viewer;
  std::shared_ptr<ItemStatusStack> left;
  AlternatingPair::RunPrepared(
      state, "leave_edited_tab",
      [&] {
        viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(scene.photos.front()));
        const auto entry = viewer->Status()->GetStatus();
        entry->GetImg()->Stack(nullptr);
        entry->GetImg()->ChangePicture(edited, nullptr);
        // Drawn once before the measured step, so that step starts from a window already showing
        // the edited picture.
        viewer->Redraw();
        // The current tab's stack, kept to be passed to TabSelectChanged as the tab being left.
        left = viewer->Status()->StatusTable()->CrStack();
      },
      [&] { dynamic_cast<WinPictureViewer*>(viewer->ViewerWindow())->TabSelectChanged(left); }, "release_and_paint",
      [&] {
        CPicture picture(edited, scene.photos.front());
        // Marked as changed before the release, to match the edited picture in the viewer's tab.
        picture.SetIsChanged(true);
        picture.ReleaseNow();
        QImage thumbnail = MPicMng::NewMPicture(250, 250, 32, 1, 1);
        QPainter g(&thumbnail);
        PicEditServices::PaintPicture(g, edited, 1.0);
      },
      [&] {
        // Dropped first, so that this reference does not keep the tab's stack alive past its
        // viewer.
        left.reset();
        viewer->Close(false);
        viewer.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      });
}

}  // namespace

// With manual time the library counts the seconds reported to it, not its own clock around the
// loop.
BENCHMARK(BM_FirstRedrawOf20LargeTabs)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeavingAnEditedTab)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
