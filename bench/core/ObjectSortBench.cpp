// ObjectSort against std::stable_sort of the same (object, key) pairs ordered by the same
// comparison (Variant::Compare of the keys), for file-name-like text keys and double keys.
#include "core/ObjectSort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<Variant, Variant>>;

// The fixed seed gives both sorts the same names on each run. The object is the pair's original
// index, and names can repeat, so ties occur.
Pairs TextPairs(int n) {
  std::mt19937 random(7);
  static const char* const stems[] = {"IMG_", "img_", "DSC", "Photo ", "scan-", "Urlaub "};
  static const char* const extensions[] = {".jpg", ".JPG", ".png", ".heic", ".tif"};
  Pairs pairs;
  pairs.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    const QByteArray name = QByteArray(stems[random() % std::size(stems)]) +
                            QByteArray::number(int(random() % 100000)) +
                            extensions[random() % std::size(extensions)];
    pairs.emplace_back(Variant(i), Variant(name));
  }
  return pairs;
}

Pairs DoublePairs(int n) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> dates(1.5e9, 1.7e9);
  Pairs pairs;
  pairs.reserve(size_t(n));
  // Rounding down leaves whole numbers, so equal keys are possible here too.
  for (int i = 0; i < n; ++i) pairs.emplace_back(Variant(i), Variant(std::floor(dates(random))));
  return pairs;
}

// Make and Kind are chosen together: the registrations below pass 8 with text keys and 5 with
// double keys.
template <Pairs (*Make)(int), int64_t Kind>
void BM_ObjectSort(benchmark::State& state) {
  const Pairs pairs = Make(int(state.range(0)));
  ObjectSort filled(Kind);
  for (const auto& [obj, key] : pairs) filled.AddObjWithKey(obj, key);
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass sorts a new copy made off the clock; sorting the filled one itself would hand
    // later passes input already in order. The copy's destruction is timed, as it is in
    // BM_StableSort.
    ObjectSort sort = filled;
    state.ResumeTiming();
    sort.Sort();
    benchmark::DoNotOptimize(sort.GetObjAtIndex(0));
  }
}

template <Pairs (*Make)(int)>
void BM_StableSort(benchmark::State& state) {
  const Pairs pairs = Make(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    Pairs copy = pairs;
    state.ResumeTiming();
    // Equal keys compare as not less, which stable_sort needs and which leaves them in insertion
    // order.
    std::stable_sort(copy.begin(), copy.end(), [](const auto& a, const auto& b) {
      return Variant::Compare(a.second, b.second) < 0;
    });
    benchmark::DoNotOptimize(copy.front());
  }
}

}  // namespace

// Each pair of registrations shares its key maker and its sizes, so the two results can be set
// side by side.
BENCHMARK(BM_ObjectSort<TextPairs, 8>)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSort<TextPairs>)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectSort<DoublePairs, 5>)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSort<DoublePairs>)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
