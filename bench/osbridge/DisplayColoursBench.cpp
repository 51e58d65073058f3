// What showing a picture in a wide-gamut profile costs: the conversion of a Display P3 picture
// to sRGB at the sizes it is converted at, a fitted screen's copy and a whole 24-megapixel photo
// (the picture view at 100 %), against a plain copy of the same pixels. Pictures without a
// profile, or in sRGB, are shown as they are and cost nothing here.
#include "osbridge/DisplayColours.h"

#include <QColorSpace>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

QImage Picture(int width, int height) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = qRgb(x * 255 / width, y * 255 / height, (x + y) & 0xFF);
  }
  picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  return picture;
}

void BM_P3ToSrgb(benchmark::State& state) {
  const QImage picture = Picture(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(DisplayColours::ToShown(picture));
  state.counters["Mpixel/s"] = benchmark::Counter(double(state.range(0)) * double(state.range(1)) / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_P3ToSrgb)->Args({1920, 1080})->Args({6000, 4000})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainCopy(benchmark::State& state) {
  const QImage picture = Picture(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(picture.copy());
}
BENCHMARK(BM_PlainCopy)->Args({1920, 1080})->Args({6000, 4000})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
