// Save As of a 24-megapixel photo as PNG from the picture viewer, with the program's own picture
// writing: the longest stretch the main thread spends away from its event loop while the
// picture is written (from the save dialog's answer until Save As returns; the format's settings
// are taken as they stand), against the write
// of the same picture on its own (the PNG encode and the file's atomic write; target: under 0.3
// of it). Measured and yardstick alternate, round by round.
// The same for the save of an edited 24-megapixel PNG whose tab is closed (Ctrl+W answered
// 保存): from the question's answer until the tab has closed; for its save over the file (Ctrl+S):
// from the command until the write has landed; and for the undo of its edit from the Edit menu:
// from the command until the state left has gone into its swap file and the state reached is in.
// Last, on one core: Save As PNG of the photo with its EXIF from its tab, from the start of the
// command until the file is written, against `vips copy` of the photo to PNG at zlib level 6 (vips
// decodes the JPEG too, which the tab holds decoded already); target: the most the ratio may be.
#include "../support/AlternatingPair.h"
#include "../support/PictureViewerScene.h"
#include "../support/VipsPrograms.h"
#include "core/DialogService.h"
#include "export/ExportRegistration.h"
#include "export/OrvelGraphicsExporter.h"
#include "files/OrvelImgSaveFileTypes.h"
#include "picwindows/EditablePicture.h"
#include "picwindows/PictureViewerBaseWindow.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureWindowStatus.h"
#include "picwindows/WinPictureViewer.h"
#include "viewer/PictureWrite.h"
#include "viewer/ViewerServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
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

// The save dialog answers the file to write, and the write starts; every alert its default button
// (a closing tab's question: 保存).
class AnsweringDialogs : public DialogService {
 public:
  fs::path answer;
  std::function<void()> answered;
  std::function<void()> alerted;
  AlertButton ShowAlert(const AlertRequest&) override {
    if (alerted) alerted();
    return AlertButton::Action;
  }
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
    WaitForWholePicture(*viewer, viewers.opened.size());
    alone = viewers.photo.parent_path() / "alone.png";
  }

  // Until the viewer's tab holds its whole picture (not the reduced stand-in shown first), which
  // a save writes.
  static void WaitForWholePicture(const PictureViewerInterface& viewer, QSize size) {
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      const std::shared_ptr<EditablePicture> img = viewer.Status()->GetStatus()->GetImg();
      if (img && img->Picture(false).size() == size) loop.quit();
    });
    poll.start();
    loop.exec();
  }
};

SaveAsScene& Scene() {
  static SaveAsScene scene;
  return scene;
}

// The main thread's turns from Start() until Stop(): the longest time between two, counted from
// Mark() on.
class Turns {
 public:
  Turns() {
    turn_.setInterval(0);
    QObject::connect(&turn_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      if (marked_) longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
  }
  void Start() {
    clock_.start();
    turn_.start();
  }
  void Mark() {
    marked_ = true;
    last_ = clock_.nsecsElapsed();
  }
  bool Marked() const { return marked_; }
  // The longest stretch in seconds.
  double Stop() {
    turn_.stop();
    longest_ = std::max(longest_, clock_.nsecsElapsed() - last_);
    return double(longest_) / 1e9;
  }

 private:
  QElapsedTimer clock_;
  QTimer turn_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  bool marked_ = false;
};

// Saves the viewer's picture as PNG and runs the event loop's turns meanwhile: the longest time
// between two turns once the settings were confirmed. Nothing when the file was not written.
std::optional<double> LongestStretchSavingAs() {
  SaveAsScene& scene = Scene();
  // A new file each round: the tab shows the file it saved last, which must stay.
  static int round = 0;
  scene.target = scene.viewers.photo.parent_path() / ("saved" + std::to_string(++round) + ".png");
  scene.dialogs->answer = scene.target;
  Turns turns;
  scene.dialogs->answered = [&turns] { turns.Mark(); };
  turns.Start();
  const bool saved = PictureViewerMng::SavePictureAs(scene.viewer->Status()->GetStatus());
  const double longest = turns.Stop();
  scene.dialogs->answered = nullptr;
  if (!saved || !turns.Marked() || !fs::exists(scene.target)) return std::nullopt;
  return longest;
}

// An edited 24-megapixel PNG in a viewer's one tab, closed and saved (the question answered
// 保存): the longest stretch between the main thread's turns from the answer until the tab has
// closed. Nothing when the file was not written or the tab stayed. The opening and the edit are
// not measured.
std::optional<double> LongestStretchClosingTabWithSave() {
  SaveAsScene& scene = Scene();
  const fs::path png = scene.viewers.photo.parent_path() / "edited.png";
  static const bool made = [&] {
    OrvelGraphicsExporter exporter(QStringLiteral("PNG"));
    return PictureWrite::Save(exporter, png, scene.viewers.opened, scene.viewers.photo).IsDone();
  }();
  if (!made) return std::nullopt;
  const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(png));
  SaveAsScene::WaitForWholePicture(*viewer, scene.viewers.opened.size());
  // One edit a round, each of its own colour: every round writes a picture that differs.
  static int round = 0;
  const std::shared_ptr<EditablePicture> img = viewer->Status()->GetStatus()->GetImg();
  img->Stack(nullptr);
  QImage picture = img->Picture(false);
  QPainter(&picture).fillRect(0, 0, 600, 400, QColor::fromHsv((++round * 40) % 360, 255, 255));
  img->ChangePicture(picture, nullptr);
  const fs::file_time_type before = fs::last_write_time(png);
  Turns turns;
  scene.dialogs->alerted = [&turns] { turns.Mark(); };
  turns.Start();
  const bool closed = viewer->CloseTab(-1);
  const double longest = turns.Stop();
  scene.dialogs->alerted = nullptr;
  if (!closed || !viewer->IsClosed() || !turns.Marked() || fs::last_write_time(png) == before) return std::nullopt;
  return longest;
}

// The edited 24-megapixel PNG of the rounds below, open in a viewer of its own with the whole
// picture in its tab and one edit a round, each of its own colour (not measured).
struct EditedPng {
  std::shared_ptr<PictureViewerInterface> viewer;
  std::shared_ptr<EditablePicture> img;
  fs::path file;

  EditedPng() {
    SaveAsScene& scene = Scene();
    file = scene.viewers.photo.parent_path() / "edited-over.png";
    OrvelGraphicsExporter exporter(QStringLiteral("PNG"));
    if (!PictureWrite::Save(exporter, file, scene.viewers.opened, scene.viewers.photo).IsDone()) return;
    viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(file));
    SaveAsScene::WaitForWholePicture(*viewer, scene.viewers.opened.size());
    img = viewer->Status()->GetStatus()->GetImg();
  }
  void Edit() {
    static int round = 0;
    img->Stack(nullptr);
    QImage picture = img->Picture(false);
    QPainter(&picture).fillRect(0, 0, 600, 400, QColor::fromHsv((++round * 40) % 360, 255, 255));
    img->ChangePicture(picture, nullptr);
    viewer->Redraw();
  }
};

EditedPng& Edited() {
  static EditedPng edited;
  return edited;
}

// Runs the event loop until done() holds: false when it did not within a minute.
bool TurnUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  poll.start();
  loop.exec();
  return done();
}

// Ctrl+S of the edited PNG: the longest stretch between the main thread's turns from the command
// until the write has landed (the tab no longer edited). Nothing when it did not land.
std::optional<double> LongestStretchSavingOver() {
  EditedPng& edited = Edited();
  if (!edited.img) return std::nullopt;
  edited.Edit();
  Turns turns;
  turns.Start();
  turns.Mark();
  const bool posted = PictureViewerMng::SavePicture(edited.viewer->Status()->GetStatus(), false);
  const bool landed = posted && TurnUntil([&] { return !edited.img->IsEditted(); });
  const double longest = turns.Stop();
  if (!landed) return std::nullopt;
  return longest;
}

// Undo of the edit from the Edit menu: the longest stretch between the main thread's turns from
// the command until the state left has gone into its swap file and the state reached is back from
// its own. Nothing when the undo did not step back.
std::optional<double> LongestStretchUndoing() {
  EditedPng& edited = Edited();
  if (!edited.img) return std::nullopt;
  edited.Edit();
  PictureViewerBaseWindow* window = edited.viewer->ViewerWindow();
  const int64_t index = edited.img->CrIndex();
  if (!window) return std::nullopt;
  Turns turns;
  turns.Start();
  turns.Mark();
  window->EditUndo_Action();
  const bool landed = TurnUntil([&edited] {
    return EditablePicture::UnlandedSwapWrites() == 0 && !edited.img->IsPictureComing() && edited.img->IsPictureInMemory();
  });
  const double longest = turns.Stop();
  if (!landed || edited.img->CrIndex() != index - 1) return std::nullopt;
  return longest;
}

// The same picture written to PNG on its own, on this thread.
bool WriteAlone() {
  SaveAsScene& scene = Scene();
  OrvelGraphicsExporter png(QStringLiteral("PNG"));
  return PictureWrite::Save(png, scene.alone, scene.viewers.opened, scene.viewers.photo).IsDone();
}

// The main thread's longest stretch through one user action, against the write alone.
void LongestStretchVsWrite(benchmark::State& state, std::optional<double> (*stretch)()) {
  AlternatingPair::Run(state, "longest_stretch", stretch, "write", WriteAlone);
  state.counters["target"] = kTarget;
}

void BM_SaveAsA24MPPngLongestStretchVsWrite(benchmark::State& state) { LongestStretchVsWrite(state, LongestStretchSavingAs); }
BENCHMARK(BM_SaveAsA24MPPngLongestStretchVsWrite)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CloseTabSavingA24MPPngLongestStretchVsWrite(benchmark::State& state) { LongestStretchVsWrite(state, LongestStretchClosingTabWithSave); }
BENCHMARK(BM_CloseTabSavingA24MPPngLongestStretchVsWrite)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SaveOverAnEdited24MPPngLongestStretchVsWrite(benchmark::State& state) { LongestStretchVsWrite(state, LongestStretchSavingOver); }
BENCHMARK(BM_SaveOverAnEdited24MPPngLongestStretchVsWrite)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_UndoOfAnEdited24MPPngLongestStretchVsWrite(benchmark::State& state) { LongestStretchVsWrite(state, LongestStretchUndoing); }
BENCHMARK(BM_UndoOfAnEdited24MPPngLongestStretchVsWrite)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A copy of the photo with EXIF (its orientation), opened afresh in a tab of its own for each
// Save As, which leaves the tab on the file written.
struct CameraPhoto {
  fs::path file;
  std::shared_ptr<PictureViewerInterface> viewer;

  CameraPhoto() {
    file = Scene().viewers.photo.parent_path() / "camera.jpg";
    fs::copy_file(Scene().viewers.photo, file, fs::copy_options::overwrite_existing);
    BenchPhotos::SetOrientation(file, 1);
  }
  void Open() {
    viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(file));
    SaveAsScene::WaitForWholePicture(*viewer, Scene().viewers.opened.size());
  }
  void Close() {
    if (viewer) viewer->Close(false);
    viewer.reset();
  }
};

void BM_SaveAsA24MPPngWithExifVsVipsCopy(benchmark::State& state) {
  QString vips;
  QString vipsthumbnail;
  if (!VipsPrograms::Prepare(state, vips, vipsthumbnail)) return;
  SaveAsScene& scene = Scene();
  CameraPhoto photo;
  const fs::path target = photo.file.parent_path() / "camera.png";
  const QString source = QString::fromStdString(photo.file.native());
  const QString out = QString::fromStdString((photo.file.parent_path() / "vips.png").native());
  bool saved = true;
  bool copied = true;
  AlternatingPair::RunPrepared(
      state, "save_as", [&] { photo.Open(); },
      [&] {
        scene.dialogs->answer = target;
        saved = PictureViewerMng::SavePictureAs(photo.viewer->Status()->GetStatus()) && fs::exists(target) && saved;
      },
      "vips", [&] { copied = VipsPrograms::Run(vips, {"copy", source, out + "[compression=6]"}) && copied; },
      [&] {
        photo.Close();
        fs::remove(target);
      });
  if (!saved || !copied) state.SkipWithError(saved ? "vips failed" : "Save As failed");
  state.counters["target"] = 0.7;
}
BENCHMARK(BM_SaveAsA24MPPngWithExifVsVipsCopy)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
