// The whole program quitting while the 24-megapixel picture it was started on is still being
// decoded: `orvel photo.png` (or .tiff), SIGTERM 1.5 s after the launch (the worker then decodes
// the grainy photo for seconds more), timed from the signal until the process has ended (target:
// within a second), against the same quit of the program started on a 64 x 48 picture, which
// has nothing left to decode, in turn in the same run. Each launch gets a fresh home (no saved
// windows, no thumbnail cache) and the offscreen platform. ORVEL_BENCH_EXECUTABLE names another
// build's program to measure instead (an older one, to compare).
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
constexpr std::chrono::milliseconds kSignalAfter{1500};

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

const QString& Tiny() {
  static const QString file = [] {
    const QString path = Folder().path() + QStringLiteral("/tiny.png");
    QImageWriter(path, "png").write(BenchPhotos::Photo(64, 48));
    return path;
  }();
  return file;
}

// Launches the program on the file, sends SIGTERM kSignalAfter later and gives the seconds from
// the signal until the process ended; nothing when it did not end within a minute.
std::optional<double> QuitAfterLaunch(const QString& file) {
  QTemporaryDir home(Folder().path() + QStringLiteral("/home-XXXXXX"));
  QProcess orvel;
  FreshHomeLaunch::Prepare(orvel, home.path());
  orvel.start(Executable(), {file});
  if (!orvel.waitForStarted(60000)) return std::nullopt;
  std::this_thread::sleep_for(kSignalAfter);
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

void QuitWhileDecodingVsIdle(benchmark::State& state, const QString& (*file)()) {
  file();
  Tiny();
  AlternatingPair::Run(
      state, "quit_while_decoding", [file] { return QuitAfterLaunch(file()); }, "quit_idle",
      [] { return QuitAfterLaunch(Tiny()); });
  state.counters["target_ms"] = kTargetSeconds * 1000;
}

void BM_QuitWhileA24MPPngDecodesVsIdle(benchmark::State& state) { QuitWhileDecodingVsIdle(state, Png); }
BENCHMARK(BM_QuitWhileA24MPPngDecodesVsIdle)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_QuitWhileA24MPTiffDecodesVsIdle(benchmark::State& state) { QuitWhileDecodingVsIdle(state, Tiff); }
BENCHMARK(BM_QuitWhileA24MPTiffDecodesVsIdle)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
