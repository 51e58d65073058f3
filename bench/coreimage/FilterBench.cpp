// The filter engine on a 6000 x 4000 photo, QImage in and out, on one thread and on every core,
// in turn with libvips doing the same required work on the same threads, in memory: 8-bit sRGB
// RGBA to linear float, premultiply, the operation, unpremultiply, back to 8-bit sRGB.
//   Gaussian sigma 10 (61 taps) against vips_gaussblur sigma 10, min_ampl 0.011 (61 taps);
//   unsharp mask radius 2, intensity 1 against vips_gaussblur sigma 2 and in + (in - blur).
// And the cost growth of each area or warp filter on 1000 x 750: its time at the top of its
// size parameter's range over its time at the default, against 1.2 x the ratio of the two sizes.
#include "../support/AlternatingPair.h"
#include "../support/BenchPhotos.h"
#include "coreimage/Context.h"
#include "coreimage/Filter.h"
#include "coreimage/ThreadPool.h"

#include <benchmark/benchmark.h>

#ifdef ORVEL_BENCH_VIPS
// glib's headers use `signals` as a name; Qt's keyword macro is not needed here.
#undef signals
#include <vips/vips.h>
#endif

#include <chrono>
#include <cstdlib>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

const QImage& Photo() {
  static const QImage photo = BenchPhotos::Photo(kWidth, kHeight).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return photo;
}

int Threads(const benchmark::State& state) {
  return state.range(0) == 0 ? fx::ThreadPool::DefaultWidth() : int(state.range(0));
}

// The engine's side: the filter over the photo into a new QImage of the photo's size.
bool RunEngine(const QString& name, const std::vector<std::pair<QString, fx::Value>>& settings, int threads) {
  fx::Filter filter = fx::Filter::Make(name);
  filter.SetValue(QStringLiteral("inputImage"), fx::Image::FromPicture(Photo()));
  for (const auto& [key, value] : settings) filter.SetValue(key, value);
  const QImage out = fx::Context(threads).Render(filter.OutputImage(), QRectF(Photo().rect()));
  benchmark::DoNotOptimize(out.constBits());
  return !out.isNull();
}

#ifdef ORVEL_BENCH_VIPS

struct VipsStart {
  VipsStart() {
    if (VIPS_INIT("orvel-bench")) std::abort();
  }
};

const QImage& PhotoRgba() {
  static const QImage rgba = Photo().convertToFormat(QImage::Format_RGBA8888);
  return rgba;
}

// Unreferences every image made on the way when it goes.
struct Images {
  std::vector<VipsImage*> made;
  VipsImage* Keep(VipsImage* image) {
    made.push_back(image);
    return image;
  }
  ~Images() {
    for (VipsImage* image : made) g_object_unref(image);
  }
};

// The yardstick: operation takes the premultiplied linear image and gives the result.
template <class Operation>
bool RunVips(int threads, Operation operation) {
  static VipsStart start;
  vips_concurrency_set(threads);
  Images images;
  const QImage& rgba = PhotoRgba();
  VipsImage* in = images.Keep(vips_image_new_from_memory(rgba.constBits(), size_t(rgba.sizeInBytes()), rgba.width(),
                                                           rgba.height(), 4, VIPS_FORMAT_UCHAR));
  VipsImage *srgb = nullptr, *linear = nullptr, *pre = nullptr, *un = nullptr, *back = nullptr;
  if (vips_copy(in, &srgb, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr)) return false;
  images.Keep(srgb);
  if (vips_colourspace(srgb, &linear, VIPS_INTERPRETATION_scRGB, nullptr)) return false;
  images.Keep(linear);
  // scRGB keeps alpha on the 0..255 scale of its source.
  if (vips_premultiply(linear, &pre, "max_alpha", 255.0, nullptr)) return false;
  images.Keep(pre);
  VipsImage* result = operation(pre, images);
  if (!result) return false;
  if (vips_unpremultiply(result, &un, "max_alpha", 255.0, nullptr)) return false;
  images.Keep(un);
  if (vips_colourspace(un, &back, VIPS_INTERPRETATION_sRGB, nullptr)) return false;
  images.Keep(back);
  size_t size = 0;
  void* bytes = vips_image_write_to_memory(back, &size);
  if (!bytes) return false;
  benchmark::DoNotOptimize(bytes);
  g_free(bytes);
  return true;
}

VipsImage* Blur(VipsImage* in, double sigma, Images& images) {
  VipsImage* out = nullptr;
  if (vips_gaussblur(in, &out, sigma, "min_ampl", 0.011, "precision", VIPS_PRECISION_FLOAT, nullptr)) return nullptr;
  return images.Keep(out);
}

#endif

void BM_GaussianSigma10(benchmark::State& state) {
  const int threads = Threads(state);
  const auto engine = [&] { return RunEngine(QStringLiteral("CIGaussianBlur"), {{QStringLiteral("inputRadius"), 10.0}}, threads); };
  if (!fx::FindFilter(QStringLiteral("CIGaussianBlur"))) return state.SkipWithError("CIGaussianBlur is not registered");
#ifdef ORVEL_BENCH_VIPS
  AlternatingPair::Run(state, "engine", engine, "vips", [&] {
    return RunVips(threads, [](VipsImage* pre, Images& images) { return Blur(pre, 10, images); });
  });
#else
  AlternatingPair::Run(state, "engine", engine, "no_yardstick", [] { return true; });
#endif
  state.counters["threads"] = threads;
}
BENCHMARK(BM_GaussianSigma10)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_UnsharpRadius2(benchmark::State& state) {
  const int threads = Threads(state);
  const auto engine = [&] {
    return RunEngine(QStringLiteral("CIUnsharpMask"),
                     {{QStringLiteral("inputRadius"), 2.0}, {QStringLiteral("inputIntensity"), 1.0}}, threads);
  };
  if (!fx::FindFilter(QStringLiteral("CIUnsharpMask"))) return state.SkipWithError("CIUnsharpMask is not registered");
#ifdef ORVEL_BENCH_VIPS
  AlternatingPair::Run(state, "engine", engine, "vips", [&] {
    return RunVips(threads, [](VipsImage* pre, Images& images) -> VipsImage* {
      VipsImage* blur = Blur(pre, 2, images);
      VipsImage *detail = nullptr, *sharp = nullptr;
      if (!blur || vips_subtract(pre, blur, &detail, nullptr)) return nullptr;
      images.Keep(detail);
      if (vips_add(pre, detail, &sharp, nullptr)) return nullptr;
      return images.Keep(sharp);
    });
  });
#else
  AlternatingPair::Run(state, "engine", engine, "no_yardstick", [] { return true; });
#endif
  state.counters["threads"] = threads;
}
BENCHMARK(BM_UnsharpRadius2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Each registered filter with a length parameter, at its default and at the top of its range.
void BM_CostGrowth(benchmark::State& state) {
  const QImage picture = BenchPhotos::Photo(1000, 750).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const fx::Image input = fx::Image::FromPicture(picture);
  const fx::Context context(1);
  const auto seconds = [&](const fx::Filter& filter) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(context.Render(filter.OutputImage(), QRectF(picture.rect())).constBits());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  int measured = 0;
  for (auto _ : state) {
    for (const QString& name : fx::Filter::Names()) {
      for (const fx::ParamInfo& desc : fx::Filter::Parameters(name)) {
        if (desc.kind != fx::Kind::Double || desc.unit != fx::Unit::Length || desc.def[0] <= 0) continue;
        const QString key = QString::fromUtf8(desc.key.data(), qsizetype(desc.key.size()));
        fx::Filter filter = fx::Filter::Make(name);
        filter.SetValue(QStringLiteral("inputImage"), input);
        // A transition without its target has no output to time.
        if (fx::FindParam(filter.Parameters(), "inputTargetImage")) filter.SetValue(QStringLiteral("inputTargetImage"), input);
        const double atDefault = seconds(filter);
        filter.SetValue(key, desc.maximum);
        const double atTop = seconds(filter);
        const std::string label = (name + QLatin1Char('.') + key).toStdString();
        state.counters[label + "_growth"] = atTop / atDefault;
        state.counters[label + "_limit"] = 1.2 * desc.maximum / desc.def[0];
        ++measured;
      }
    }
  }
  if (measured == 0) state.SkipWithError("no registered filter has a length parameter");
}
BENCHMARK(BM_CostGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
