// The main thread's cost of handed-over callbacks: 10,000 Execute calls posted from 4 threads,
// then timed while the main thread runs them, against the same number of bare queued
// invokeMethod calls of an empty lambda.
#include "core/CallbackTarget.h"
#include "core/MivoCallback.h"
#include "tasks/MainThreadCallbackExecutor.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Each of the 4 threads posts 10000 / 4 = 2500 calls. kThreads must divide kCalls evenly: with 3
// threads only 9999 would be posted, and the checks after the loops would report lost calls.
constexpr int kCalls = 10000;
constexpr int kThreads = 4;

QCoreApplication* EnsureApplication() {
  // QCoreApplication keeps references to argc and argv, so they are static and outlive this call.
  // The application is made on the first call and is not deleted.
  static int argc = 1;
  static char name[] = "bench_handover";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return app;
}

class Counter : public CallbackTarget {
 public:
  std::atomic<int> hits{0};
  const MethodTable& CallbackMethods() const override {
    // Built once and shared by all instances: the lambda captures nothing and reaches its object
    // through the target passed in.
    static const MethodTable table = {{"Hit", 0, [](CallbackTarget& t, const VariantArray&) -> Variant {
                                         ++Self<Counter>(t).hits;
                                         return {};
                                       }}};
    return table;
  }
};

// Posts kCalls calls from kThreads threads through post(i); the posting is not timed.
template <class Post>
void PostFromThreads(benchmark::State& state, Post post) {
  state.PauseTiming();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&post] {
      for (int i = 0; i < kCalls / kThreads; ++i) post();
    });
  // Joining before the timer resumes means that all 10,000 calls are already queued when timing
  // starts, and no posting thread competes with the main thread while it is measured.
  for (auto& thread : threads) thread.join();
  state.ResumeTiming();
}

void BM_ExecuteOnMainThread(benchmark::State& state) {
  EnsureApplication();
  auto counter = std::make_shared<Counter>();
  for (auto _ : state) {
    PostFromThreads(state, [&] { MainThreadCallbackExecutor::Execute(MivoCallback::Create(counter, "Hit")); });
    // Delivers what is queued for this thread without an event loop; this is the timed part of the
    // iteration.
    QCoreApplication::sendPostedEvents();
  }
  // The counter is not reset between iterations, so it must equal the sum over all of them: 3
  // iterations give 30,000.
  if (counter->hits.load() != int(state.iterations()) * kCalls) state.SkipWithError("calls were lost");
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ExecuteOnMainThread)->Unit(benchmark::kMillisecond);

void BM_BareQueuedInvokeOnMainThread(benchmark::State& state) {
  QCoreApplication* app = EnsureApplication();
  std::atomic<int> hits{0};
  for (auto _ : state) {
    // The lambda holds a reference to the local hits, which is valid because each iteration
    // delivers its own calls before the function can return.
    PostFromThreads(state, [&] { QMetaObject::invokeMethod(app, [&hits] { ++hits; }, Qt::QueuedConnection); });
    QCoreApplication::sendPostedEvents();
  }
  if (hits.load() != int(state.iterations()) * kCalls) state.SkipWithError("calls were lost");
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_BareQueuedInvokeOnMainThread)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
