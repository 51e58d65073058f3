// The log's costs against their bare baselines: a dropped row against loading the switch, a
// queued row from 8 threads against a mutex-guarded deque, and a drain of 10,000 rows into the
// window against inserting 10,000 prepared items into a tree widget.
#include "core/LogMng.h"
#include "core/WinOrvelLog.h"

#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <mutex>

namespace {

// One application for the whole run; the drain benchmarks need widgets.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench_log";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  (void)app;
}

const QString kSender = QStringLiteral("OrvelFile");
const QString kMessage = QStringLiteral("Loaded folder contents");

std::atomic<bool> g_bareFlag{false};

void BM_BareFlagLoad(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(g_bareFlag.load(std::memory_order_relaxed));
}
BENCHMARK(BM_BareFlagLoad);

// Not a yardstick: a call of an empty function the compiler may not inline. With logging off,
// AddToLog still calls the break hook, which stays out of line for the debugger, so this is
// the least a dropped row can cost.
[[gnu::noinline]] void EmptyOutOfLine(const QString& message) { asm volatile("" : : "r"(&message) : "memory"); }

void BM_EmptyOutOfLineCall(benchmark::State& state) {
  for (auto _ : state) EmptyOutOfLine(kMessage);
}
BENCHMARK(BM_EmptyOutOfLineCall);

void BM_AddToLogOff(benchmark::State& state) {
  LogMng::LogMng_ShouldShowLog = false;
  for (auto _ : state) LogMng::AddToLog(kSender, kMessage);
}
BENCHMARK(BM_AddToLogOff);

constexpr int kRowsPerThread = 200'000;

std::mutex g_dequeMutex;
std::deque<LogMng::LogEntry> g_deque;

void BM_MutexDequePush8Threads(benchmark::State& state) {
  if (state.thread_index() == 0) {
    std::lock_guard lock(g_dequeMutex);
    g_deque.clear();
  }
  for (auto _ : state) {
    LogMng::LogEntry entry(kMessage, kSender, false);
    std::lock_guard lock(g_dequeMutex);
    g_deque.push_back(std::move(entry));
  }
}
BENCHMARK(BM_MutexDequePush8Threads)->Threads(8)->Iterations(kRowsPerThread)->UseRealTime();

void BM_AddToLogOn8Threads(benchmark::State& state) {
  if (state.thread_index() == 0) {
    EnsureApplication();
    LogMng::DiscardPending();
    LogMng::LogMng_ShouldShowLog = true;
  }
  for (auto _ : state) LogMng::AddToLog(kSender, kMessage);
  if (state.thread_index() == 0) LogMng::LogMng_ShouldShowLog = false;
}
BENCHMARK(BM_AddToLogOn8Threads)->Threads(8)->Iterations(kRowsPerThread)->UseRealTime();

constexpr int kDrainRows = 10'000;

// A list set up as the log window's, shown.
void SetUpTree(QTreeWidget& tree) {
  tree.setColumnCount(3);
  tree.setRootIsDecorated(false);
  tree.setUniformRowHeights(true);
  tree.resize(511, 297);
  tree.show();
}

// Empties the list and makes the next batch of rows.
QList<QTreeWidgetItem*> PrepareItems(QTreeWidget& tree) {
  tree.clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(kDrainRows);
  for (int i = 0; i < kDrainRows; ++i)
    items.append(new QTreeWidgetItem(QStringList{QStringLiteral("000,005,000ms"), kSender, kMessage}));
  return items;
}

// Argument 1 also selects the last row, which makes the list lay out every row at once (the
// insertion alone leaves that to the next paint): what the drain's selection costs.
void BM_TreeWidgetAddPreparedItems(benchmark::State& state) {
  EnsureApplication();
  const bool selectLast = state.range(0) != 0;
  QTreeWidget tree;
  SetUpTree(tree);
  for (auto _ : state) {
    state.PauseTiming();
    const QList<QTreeWidgetItem*> items = PrepareItems(tree);
    state.ResumeTiming();
    tree.addTopLevelItems(items);
    if (selectLast) tree.setCurrentItem(items.last());
  }
}
BENCHMARK(BM_TreeWidgetAddPreparedItems)->ArgName("selectLast")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DrainQueuedRows(benchmark::State& state) {
  EnsureApplication();
  LogMng::DiscardPending();
  WinOrvelLog* window = WinOrvelLog::Instance();
  auto* list = window->findChild<QTreeWidget*>(QStringLiteral("ListBox1"));
  for (auto _ : state) {
    state.PauseTiming();
    list->clear();
    LogMng::LogMng_ShouldShowLog = true;
    for (int i = 0; i < kDrainRows; ++i) LogMng::AddToLog(kSender, kMessage);
    LogMng::LogMng_ShouldShowLog = false;
    state.ResumeTiming();
    window->AddMsgToView();
  }
  delete window;
}
BENCHMARK(BM_DrainQueuedRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
