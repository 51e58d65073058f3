// The whole program quitting while the 24-megapixel picture it was started on is still being
// decoded: `orvel photo.png` (or .tiff), SIGTERM at 60 % of the time the launch takes to show the
// picture (measured once first, so that the signal comes while the worker decodes on any
// machine), timed from the signal until the process has ended (target: within a second),
// against the same quit once the picture is shown (the viewer's "shown" line,
// ORVEL_SHOWN_MARK), in turn in the same run. Each launch gets a fresh home (no saved windows, no
// thumbnail cache) and the offscreen platform; a launch that has shown its picture before the
// signal is counted (shown_before_signal: its decode was over).
#include "../support/AlternatingPair.h"
#include "../support/BenchPhotos.h"
#include "../support/FreshHomeLaunch.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

namespace {

constexpr double kTargetSeconds = 1.0;
// 60 % of the launch's time to the shown picture, set by the first launch of a benchmark.
std::chrono::milliseconds signalAfter{1500};

const QTemporaryDir& Folder() {
  static const QTemporaryDir folder;
  return folder;
}

// A photo with grain in every pixel, as a camera's: its data compresses little, and its decode
// takes the worker seconds, long enough for the signal to come in the middle of it.
QString WritePhoto(const char* name, const char* format) {
  const QString path = Folder().path() + QLatin1Char('/') + QLatin1String(name);
  QImage photo = BenchPhotos::Photo(6000, 4000);
  uint32_t seed = 1;
  for (int y = 0; y < photo.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
    for (int x = 0; x < photo.width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      line[x] ^= seed >> 8 & 0x0F0F0F;
    }
  }
  QImageWriter writer(path, format);
  if (QByteArray(format) == "tiff") writer.setCompression(1);  // LZW
  writer.write(photo);
  return path;
}

// The program measured: this build's, or another build's named by ORVEL_BENCH_EXECUTABLE (to
// compare with an older one).
QString Executable() {
  const QString other = qEnvironmentVariable("ORVEL_BENCH_EXECUTABLE");
  return other.isEmpty() ? QStringLiteral(ORVEL_EXECUTABLE) : other;
}

const QString& Png() {
  static const QString file = WritePhoto("photo24mp.png", "png");
  return file;
}

const QString& Tiff() {
  static const QString file = WritePhoto("photo24mp.tiff", "tiff");
  return file;
}

// How many launches had shown their picture before the signal of a quit "while decoding".
int shownBeforeSignal = 0;

// Launches the program on the file, sends SIGTERM after signalAfter (whileDecoding) or once the
// picture is shown, and gives the seconds from the signal until the process ended; nothing when
// it did not end within a minute or never showed its picture.
std::optional<double> QuitAfterLaunch(const QString& file, bool whileDecoding, double* shownAfter = nullptr) {
  QTemporaryDir home(Folder().path() + QStringLiteral("/home-XXXXXX"));
  QProcess orvel;
  FreshHomeLaunch::Prepare(orvel, home.path());
  const auto launched = std::chrono::steady_clock::now();
  orvel.start(Executable(), {file});
  if (!orvel.waitForStarted(60000)) return std::nullopt;
  bool shown = false;
  const auto readShown = [&orvel, &shown](int waitMs) {
    if (orvel.waitForReadyRead(waitMs))
      while (!shown && orvel.canReadLine()) shown = orvel.readLine().contains("picture shown");
  };
  if (whileDecoding) {
    while (!shown && std::chrono::steady_clock::now() - launched < signalAfter) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(signalAfter -
                                                                               (std::chrono::steady_clock::now() - launched));
      readShown(int(std::max<int64_t>(1, left.count())));
    }
    if (shown) ++shownBeforeSignal;
  } else {
    while (!shown && orvel.state() == QProcess::Running && std::chrono::steady_clock::now() - launched < std::chrono::minutes(1))
      readShown(1000);
    if (!shown) {
      orvel.kill();
      orvel.waitForFinished(10000);
      return std::nullopt;
    }
    if (shownAfter) *shownAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - launched).count();
  }
  const auto signalled = std::chrono::steady_clock::now();
  ::kill(pid_t(orvel.processId()), SIGTERM);
  const bool ended = orvel.waitForFinished(60000);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - signalled;
  if (!ended) {
    orvel.kill();
    orvel.waitForFinished(10000);
    return std::nullopt;
  }
  return took.count();
}

void QuitWhileDecodingVsOnceShown(benchmark::State& state, const QString& (*file)()) {
  file();
  double shownAfter = 0;
  if (!QuitAfterLaunch(file(), false, &shownAfter)) {
    state.SkipWithError("the picture was never shown");
    return;
  }
  signalAfter = std::chrono::milliseconds(int64_t(shownAfter * 600));
  state.counters["signal_after_ms"] = double(signalAfter.count());
  shownBeforeSignal = 0;
  AlternatingPair::Run(
      state, "quit_while_decoding", [file] { return QuitAfterLaunch(file(), true); }, "quit_once_shown",
      [file] { return QuitAfterLaunch(file(), false); });
  state.counters["target_ms"] = kTargetSeconds * 1000;
  state.counters["shown_before_signal"] = shownBeforeSignal;
}

void BM_QuitWhileA24MPPngDecodesVsOnceShown(benchmark::State& state) { QuitWhileDecodingVsOnceShown(state, Png); }
BENCHMARK(BM_QuitWhileA24MPPngDecodesVsOnceShown)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_QuitWhileA24MPTiffDecodesVsOnceShown(benchmark::State& state) { QuitWhileDecodingVsOnceShown(state, Tiff); }
BENCHMARK(BM_QuitWhileA24MPTiffDecodesVsOnceShown)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
