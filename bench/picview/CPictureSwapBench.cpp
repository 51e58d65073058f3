// Swapping a changed 6000 x 4000 picture out and in again, against the work it cannot avoid in
// the same run: one PNG write of the picture at the same zlib level into a new file of the swap
// folder, and one read of that file through the same decoder. For choosing the level, the
// writes and reads at levels 0, 1 and 6 with their file sizes, and one raw write(2)/read(2) of
// the 96 MB of pixels.
#include "../files/RatioReporter.h"
#include "core/MPicMng.h"
#include "core/TempDir.h"
#include "osbridge/OSLib.h"
#include "picview/CPicture.h"

#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// The swap folder inside a cache folder of the run's own.
const fs::path& SwapFolder() {
  static QTemporaryDir cache;
  static const fs::path folder = [] {
    ::setenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()).constData(), 1);
    return TempDir::Swap();
  }();
  return folder;
}

// Something like a photo: smooth gradients with a little noise, so zlib neither gives up nor
// wins too easily.
const QImage& Photo() {
  static const QImage photo = [] {
    QImage p = MPicMng::NewMPicture(kWidth, kHeight, 32, 1, 1);
    std::mt19937 noise(42);
    for (int y = 0; y < kHeight; ++y) {
      auto* line = reinterpret_cast<QRgb*>(p.scanLine(y));
      for (int x = 0; x < kWidth; ++x) {
        const int n = static_cast<int>(noise() % 9) - 4;
        line[x] = qRgb(std::clamp(x * 255 / kWidth + n, 0, 255), std::clamp(y * 255 / kHeight + n, 0, 255),
                       std::clamp(((x + y) / 40) % 256 + n, 0, 255));
      }
    }
    return p;
  }();
  return photo;
}

fs::path FileAt(int level) { return SwapFolder() / ("level" + std::to_string(level) + ".png"); }

void BM_PngWrite(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const fs::path file = FileAt(level);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(file);
    state.ResumeTiming();
    QImageWriter writer(QFile::decodeName(file.c_str()), "png");
    writer.setQuality(CPicture::PngQualityForLevel(level));
    if (!writer.write(Photo())) state.SkipWithError("write failed");
  }
  state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}
BENCHMARK(BM_PngWrite)->Arg(0)->Arg(1)->Arg(6)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PngRead(benchmark::State& state) {
  const fs::path file = FileAt(static_cast<int>(state.range(0)));
  if (!fs::exists(file)) {
    QImageWriter writer(QFile::decodeName(file.c_str()), "png");
    writer.setQuality(CPicture::PngQualityForLevel(static_cast<int>(state.range(0))));
    writer.write(Photo());
  }
  // The reader CPicture takes for its swap files, which keeps their transparency.
  for (auto _ : state) benchmark::DoNotOptimize(OSLib::OpenAsPictureByFramework(file));
}
BENCHMARK(BM_PngRead)->Arg(0)->Arg(1)->Arg(6)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// One write(2) and one read(2) of the raw pixels.
void BM_RawWrite(benchmark::State& state) {
  const fs::path file = SwapFolder() / "raw";
  for (auto _ : state) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    benchmark::DoNotOptimize(::write(fd, Photo().constBits(), static_cast<size_t>(Photo().sizeInBytes())));
    ::close(fd);
  }
}
BENCHMARK(BM_RawWrite)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawRead(benchmark::State& state) {
  const fs::path file = SwapFolder() / "raw";
  QImage into = MPicMng::NewMPicture(kWidth, kHeight, 32, 1, 1);
  for (auto _ : state) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(::read(fd, into.bits(), static_cast<size_t>(into.sizeInBytes())));
    ::close(fd);
  }
}
BENCHMARK(BM_RawRead)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A changed CPicture released (its swap file written) and loaded again.
void BM_CPictureRelease(benchmark::State& state) {
  SwapFolder();
  CPicture picture(Photo(), {});
  picture.SetIsChanged(true);
  for (auto _ : state) {
    state.PauseTiming();
    picture.Picture(true);
    state.ResumeTiming();
    picture.ReleaseNow();
  }
  state.counters["MB"] = static_cast<double>(fs::file_size(picture.TempFilePath())) / 1e6;
}
BENCHMARK(BM_CPictureRelease)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CPictureLoad(benchmark::State& state) {
  SwapFolder();
  CPicture picture(Photo(), {});
  picture.SetIsChanged(true);
  for (auto _ : state) {
    state.PauseTiming();
    picture.ReleaseNow();
    state.ResumeTiming();
    benchmark::DoNotOptimize(picture.Picture(true));
  }
}
BENCHMARK(BM_CPictureLoad)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const std::string level = std::to_string(CPicture::kSwapCompression);
  return RunWithRatios(argc, argv, {
      {"BM_CPictureRelease/iterations:3/real_time", "BM_PngWrite/" + level + "/iterations:3/real_time"},
      {"BM_CPictureLoad/iterations:3/real_time", "BM_PngRead/" + level + "/iterations:3/real_time"},
      {"BM_PngWrite/0/iterations:3/real_time", "BM_RawWrite/iterations:3/real_time"},
      {"BM_PngWrite/1/iterations:3/real_time", "BM_RawWrite/iterations:3/real_time"},
      {"BM_PngWrite/6/iterations:3/real_time", "BM_RawWrite/iterations:3/real_time"},
      {"BM_PngRead/0/iterations:3/real_time", "BM_RawRead/iterations:3/real_time"},
      {"BM_PngRead/1/iterations:3/real_time", "BM_RawRead/iterations:3/real_time"},
      {"BM_PngRead/6/iterations:3/real_time", "BM_RawRead/iterations:3/real_time"}});
}
