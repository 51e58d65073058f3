// The whole program opening a 24-megapixel JPEG: `orvel photo.jpg` from launch until the picture
// viewer first paints the picture fitted to its window, against libjpeg-turbo's djpeg decoding
// the same file, in turn in the same run (target: within 1.5 x). Each launch gets a fresh home
// (no saved windows, no thumbnail cache) and the offscreen platform; the program writes its
// "shown" line only because ORVEL_SHOWN_MARK is set, and is stopped once it has.
#include "../support/AlternatingPair.h"
#include "../support/BenchPhotos.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr double kTarget = 1.5;

const QTemporaryDir& Folder() {
  static const QTemporaryDir folder;
  return folder;
}

const QString& Photo() {
  static const QString file = [] {
    const QString path = Folder().path() + QStringLiteral("/photo24mp.jpg");
    BenchPhotos::WriteJpeg(QFile::encodeName(path).toStdString(), BenchPhotos::Photo(6000, 4000));
    return path;
  }();
  return file;
}

// Launches the program on the photo and waits for its "shown" line; false when it ended or fell
// silent first.
bool LaunchUntilShown() {
  QTemporaryDir home(Folder().path() + QStringLiteral("/home-XXXXXX"));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("ORVEL_SHOWN_MARK"), QStringLiteral("1"));
  QProcess orvel;
  orvel.setProcessEnvironment(environment);
  orvel.setStandardOutputFile(QProcess::nullDevice());
  orvel.setReadChannel(QProcess::StandardError);
  orvel.start(QStringLiteral(ORVEL_EXECUTABLE), {Photo()});
  bool shown = false;
  while (!shown && orvel.waitForReadyRead(60000)) {
    while (!shown && orvel.canReadLine())
      shown = orvel.readLine().contains("picture shown");
  }
  orvel.kill();
  orvel.waitForFinished(10000);
  return shown;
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
  AlternatingPair::Run(state, "launch_shown", LaunchUntilShown, "djpeg", RunDjpeg);
  state.counters["target"] = kTarget;
}
BENCHMARK(BM_LaunchUntilShownVsDjpeg)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
