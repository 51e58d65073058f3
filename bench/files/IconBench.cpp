// Icons of files of 10 types at 64 pixels, 1000 calls, against copying a cached picture.
#include "files/OrvelFile.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Icons are rendered by Qt on the main thread, which needs an application object. It lives
// until the process ends: destroying it at exit, before the icon cache, would crash.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  (void)app;
}

std::vector<std::shared_ptr<OrvelFile>>& Files() {
  static QTemporaryDir dir;
  static std::vector<std::shared_ptr<OrvelFile>> files = [] {
    std::vector<std::shared_ptr<OrvelFile>> made;
    const fs::path root = QFile::encodeName(dir.path()).toStdString();
    for (const char* ext : {"txt", "jpg", "png", "pdf", "html", "zip", "mp3", "mp4", "c", "odt"}) {
      const fs::path file = root / (std::string("file.") + ext);
      std::ofstream(file) << "x";
      made.push_back(MakeFile(file));
    }
    return made;
  }();
  return files;
}

void BM_Icon64(benchmark::State& state) {
  EnsureApplication();
  auto& files = Files();
  for (auto& f : files) f->Icon(64, true);  // the workspace renders each type once
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(files[i % files.size()]->Icon(64, true));
}
BENCHMARK(BM_Icon64)->Unit(benchmark::kMicrosecond);

void BM_CopyCachedPicture(benchmark::State& state) {
  QImage cached(64, 64, QImage::Format_ARGB32_Premultiplied);
  cached.fill(Qt::red);
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) {
      QImage copy = cached.copy();
      benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyCachedPicture)->Unit(benchmark::kMicrosecond);

// Prints each run as usual, then the ratio of each measured figure to its yardstick in this
// run: the medians when repeated, else the single runs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
      : ConsoleReporter(OO_None), pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      if (run.run_type == Run::RT_Iteration && run.repetitions > 1) continue;
      seconds_[run.run_name.str()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
  }

  void Finalize() override {
    for (const auto& [measured, yardstick] : pairs_) {
      const auto m = seconds_.find(measured);
      const auto y = seconds_.find(yardstick);
      if (m == seconds_.end() || y == seconds_.end()) continue;
      std::printf("ratio %s / %s = %.2f\n", measured.c_str(), yardstick.c_str(), m->second / y->second);
    }
    ConsoleReporter::Finalize();
  }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::vector<std::pair<std::string, std::string>>{
      {"BM_Icon64", "BM_CopyCachedPicture"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
