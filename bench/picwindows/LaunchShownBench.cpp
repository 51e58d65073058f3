// The whole program opening a 24-megapixel JPEG: `orvel photo.jpg` from launch until the picture
// viewer first paints the picture fitted to its window, against libjpeg-turbo's djpeg decoding
// the same file, in turn in the same run (target: within 1.5 x). Each launch gets a fresh home
// (no saved windows, no thumbnail cache) and the offscreen platform; the program writes its
// "shown" line only because ORVEL_SHOWN_MARK is set; the time runs from the launch to that line,
// and the program is stopped once it is there. Then, reported
// only: the same launch against a launch on a 64 x 48 JPEG, whose difference is the photo's own
// share (the rest is starting the program); and the photo with a Display P3 profile against the
// same photo in sRGB, whose difference is the cost of showing it in the screen's colours.
// Last, the launch on the 64 x 48 JPEG against a bare Qt window program (a main window whose
// first paint writes the same kind of line, nothing else; started the same way): the ratio is
// what starting the program costs beyond showing a window at all (goal: within 1.5 x). Beside it,
// reported only, where that ratio goes: the same launch against the bare window with a menu bar
// of the program's menu titles (what any window with text pays for fonts), and a program linked
// with the program's shared libraries that ends at once against the bare window (what loading
// those libraries costs before any of the program's code runs).
#include "../support/AlternatingPair.h"
#include "../support/BenchPhotos.h"
#include "../support/FreshHomeLaunch.h"

#include <benchmark/benchmark.h>

#include <QColorSpace>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr double kTarget = 1.5;

const QTemporaryDir& Folder() {
  static const QTemporaryDir folder;
  return folder;
}

QString WritePhoto(const char* name, int width, int height) {
  const QString path = Folder().path() + QLatin1Char('/') + QLatin1String(name);
  BenchPhotos::WriteJpeg(QFile::encodeName(path).toStdString(), BenchPhotos::Photo(width, height));
  return path;
}

const QString& Photo() {
  static const QString file = WritePhoto("photo24mp.jpg", 6000, 4000);
  return file;
}

// The same photo with its colours in Display P3 and the profile embedded: what is shown is
// converted to sRGB.
const QString& P3Photo() {
  static const QString file = [] {
    const QString path = Folder().path() + QStringLiteral("/photo24mp-p3.jpg");
    QImage photo = BenchPhotos::Photo(6000, 4000);
    photo.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    BenchPhotos::WriteJpeg(QFile::encodeName(path).toStdString(), photo);
    return path;
  }();
  return file;
}

const QString& TinyPhoto() {
  static const QString file = WritePhoto("tiny.jpg", 64, 48);
  return file;
}

// Launches the program with the arguments and waits for its "shown" line: the time from the
// launch to that line, or nothing when the program ended or fell silent first. Making the home
// and, once the line is there, stopping the program and removing the home are not timed.
std::optional<double> LaunchProgramUntilShown(const QString& program, const QStringList& arguments) {
  QTemporaryDir home(Folder().path() + QStringLiteral("/home-XXXXXX"));
  QProcess launched;
  FreshHomeLaunch::Prepare(launched, home.path());
  const auto start = std::chrono::steady_clock::now();
  launched.start(program, arguments);
  bool shown = false;
  while (!shown && launched.waitForReadyRead(60000)) {
    while (!shown && launched.canReadLine())
      shown = launched.readLine().contains("picture shown");
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  launched.kill();
  launched.waitForFinished(10000);
  if (!shown) return std::nullopt;
  return took.count();
}

std::optional<double> LaunchUntilShown(const QString& file) {
  return LaunchProgramUntilShown(QStringLiteral(ORVEL_EXECUTABLE), {file});
}

bool RunDjpeg() {
  static const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
  QProcess process;
  process.start(djpeg, {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), Photo()});
  return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void BM_LaunchUntilShownVsDjpeg(benchmark::State& state) {
  if (QStandardPaths::findExecutable(QStringLiteral("djpeg")).isEmpty()) {
    state.SkipWithError("djpeg not installed (libjpeg-turbo-progs)");
    return;
  }
  Photo();
  AlternatingPair::Run(
      state, "launch_shown", [] { return LaunchUntilShown(Photo()); }, "djpeg", RunDjpeg);
  state.counters["target"] = kTarget;
}
BENCHMARK(BM_LaunchUntilShownVsDjpeg)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LaunchOnThePhotoVsOnATinyPicture(benchmark::State& state) {
  Photo();
  TinyPhoto();
  AlternatingPair::Run(
      state, "photo", [] { return LaunchUntilShown(Photo()); }, "tiny", [] { return LaunchUntilShown(TinyPhoto()); });
}
BENCHMARK(BM_LaunchOnThePhotoVsOnATinyPicture)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LaunchOnAP3PhotoVsTheSamePhotoInSrgb(benchmark::State& state) {
  Photo();
  P3Photo();
  AlternatingPair::Run(
      state, "p3", [] { return LaunchUntilShown(P3Photo()); }, "srgb", [] { return LaunchUntilShown(Photo()); });
}
BENCHMARK(BM_LaunchOnAP3PhotoVsTheSamePhotoInSrgb)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LaunchOnATinyPictureVsABareWindow(benchmark::State& state) {
  TinyPhoto();
  AlternatingPair::Run(
      state, "tiny", [] { return LaunchUntilShown(TinyPhoto()); }, "bare_window",
      [] { return LaunchProgramUntilShown(QStringLiteral(BARE_WINDOW_EXECUTABLE), {}); },
      AlternatingPair::Order::Alternate);
  state.counters["target"] = kTarget;
}
BENCHMARK(BM_LaunchOnATinyPictureVsABareWindow)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LaunchOnATinyPictureVsABareWindowWithMenuTitles(benchmark::State& state) {
  TinyPhoto();
  AlternatingPair::Run(
      state, "tiny", [] { return LaunchUntilShown(TinyPhoto()); }, "bare_window_menus",
      [] { return LaunchProgramUntilShown(QStringLiteral(BARE_WINDOW_EXECUTABLE), {QStringLiteral("--menu-bar")}); },
      AlternatingPair::Order::Alternate);
}
BENCHMARK(BM_LaunchOnATinyPictureVsABareWindowWithMenuTitles)
    ->Iterations(11)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The time from the launch of a program that ends at once until it has ended, or nothing when it
// failed.
std::optional<double> LaunchUntilEnded(const QString& program) {
  QTemporaryDir home(Folder().path() + QStringLiteral("/home-XXXXXX"));
  QProcess launched;
  FreshHomeLaunch::Prepare(launched, home.path());
  const auto start = std::chrono::steady_clock::now();
  launched.start(program, {});
  const bool ended = launched.waitForFinished(60000);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!ended || launched.exitStatus() != QProcess::NormalExit || launched.exitCode() != 0) return std::nullopt;
  return took.count();
}

void BM_TheProgramsLibrariesLoadedVsABareWindow(benchmark::State& state) {
  AlternatingPair::Run(
      state, "libraries_loaded", [] { return LaunchUntilEnded(QStringLiteral(LINKED_ONLY_EXECUTABLE)); },
      "bare_window", [] { return LaunchProgramUntilShown(QStringLiteral(BARE_WINDOW_EXECUTABLE), {}); },
      AlternatingPair::Order::Alternate);
}
BENCHMARK(BM_TheProgramsLibrariesLoadedVsABareWindow)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
