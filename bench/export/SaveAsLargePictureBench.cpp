// Save As of a 24-megapixel photo as PNG from the picture viewer, with the program's own picture
// writing: the longest stretch the main thread spends away from its event loop while the
// picture is written (from the save dialog's answer until Save As returns; the format's settings
// are taken as they stand), against the write
// of the same picture on its own (the PNG encode and the file's atomic write; target: under 0.3
// of it). Measured and yardstick alternate, round by round.
#include "../support/AlternatingPair.h"
#include "../support/PictureViewerScene.h"
#include "core/DialogService.h"
#include "export/ExportRegistration.h"
#include "export/OrvelGraphicsExporter.h"
#include "files/OrvelImgSaveFileTypes.h"
#include "picwindows/EditablePicture.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureWindowStatus.h"
#include "picwindows/WinPictureViewer.h"
#include "viewer/PictureWrite.h"
#include "viewer/ViewerServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr double kTarget = 0.3;

// The save dialog answers the file to write, and the write starts; every alert its default button.
class AnsweringDialogs : public DialogService {
 public:
  fs::path answer;
  std::function<void()> answered;
  AlertButton ShowAlert(const AlertRequest&) override { return AlertButton::Action; }
  QString AskText(const QString&, const QString&, const QString&, QWidget*) override { return {}; }
  SaveFileAnswer AskSaveFileWithTypes(const SaveFileRequest& request) override {
    if (answered) answered();
    return {answer, request.filters.value(request.filters.indexOf(QStringLiteral("PNG (*.png)")))};
  }
};

// The program's exporter with its settings taken as they stand: the settings dialog is no part
// of what is measured.
class SettingsAsTheyStand : public OrvelGraphicsExporter {
 public:
  using OrvelGraphicsExporter::OrvelGraphicsExporter;
  bool HasSettingsDialog() const override { return false; }
};

// The picture output as the export library installs it, its exporters without the dialog.
class Output : public PictureOutputService {
 public:
  explicit Output(std::shared_ptr<PictureOutputService> installed) : installed_(std::move(installed)) {}
  std::shared_ptr<OrvelGraphicsExporterIF> MakeExporter(const QString& text) override {
    return std::make_shared<SettingsAsTheyStand>(text);
  }
  std::shared_ptr<Task> MakeSavePicture(const QImage& picture, const fs::path& file,
                                        const std::shared_ptr<OrvelGraphicsExporterIF>& exporter, bool newFile,
                                        const fs::path& metadataSource, const std::optional<PictureForm>& form) override {
    return installed_->MakeSavePicture(picture, file, exporter, newFile, metadataSource, form);
  }

 private:
  std::shared_ptr<PictureOutputService> installed_;
};

struct SaveAsScene {
  PictureViewerScene viewers;
  std::shared_ptr<AnsweringDialogs> dialogs = std::make_shared<AnsweringDialogs>();
  std::shared_ptr<PictureViewerInterface> viewer;
  fs::path target;
  fs::path alone;

  SaveAsScene() {
    OrvelImgSaveFileTypes::_Initialize();
    ExportRegistration::Register();
    PictureOutputService::Install(std::make_shared<Output>(PictureOutputService::Get())).KeepForRun();
    DialogService::Install(dialogs);
    viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(viewers.photo));
    // Save As writes the tab's picture once it is whole (not the reduced stand-in shown first).
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      const std::shared_ptr<EditablePicture> img = viewer->Status()->GetStatus()->GetImg();
      if (img && img->Picture(false).size() == viewers.opened.size()) loop.quit();
    });
    poll.start();
    loop.exec();
    alone = viewers.photo.parent_path() / "alone.png";
  }
};

SaveAsScene& Scene() {
  static SaveAsScene scene;
  return scene;
}

// Saves the viewer's picture as PNG and runs the event loop's turns meanwhile: the longest time
// between two turns once the settings were confirmed. Nothing when the file was not written.
std::optional<double> LongestStretchSavingAs() {
  SaveAsScene& scene = Scene();
  // A new file each round: the tab shows the file it saved last, which must stay.
  static int round = 0;
  scene.target = scene.viewers.photo.parent_path() / ("saved" + std::to_string(++round) + ".png");
  scene.dialogs->answer = scene.target;
  QElapsedTimer clock;
  qint64 last = 0;
  qint64 longest = 0;
  bool writing = false;
  QTimer turn;
  turn.setInterval(0);
  QObject::connect(&turn, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (writing) longest = std::max(longest, now - last);
    last = now;
  });
  scene.dialogs->answered = [&] {
    writing = true;
    last = clock.nsecsElapsed();
  };
  clock.start();
  turn.start();
  const bool saved = PictureViewerMng::SavePictureAs(scene.viewer->Status()->GetStatus());
  turn.stop();
  longest = std::max(longest, clock.nsecsElapsed() - last);
  if (!saved || !writing || !fs::exists(scene.target)) return std::nullopt;
  return double(longest) / 1e9;
}

// The same picture written to PNG on its own, on this thread.
bool WriteAlone() {
  SaveAsScene& scene = Scene();
  OrvelGraphicsExporter png(QStringLiteral("PNG"));
  return PictureWrite::Save(png, scene.alone, scene.viewers.opened, scene.viewers.photo).IsDone();
}

void BM_SaveAsA24MPPngLongestStretchVsWrite(benchmark::State& state) {
  AlternatingPair::Run(state, "longest_stretch", LongestStretchSavingAs, "write", WriteAlone);
  state.counters["target"] = kTarget;
}
BENCHMARK(BM_SaveAsA24MPPngLongestStretchVsWrite)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
