// Icons of files of 10 types at 64 pixels, 1000 calls, against copying a cached picture.
#include "RatioReporter.h"
#include "files/OrvelFile.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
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

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv, {
      {"BM_Icon64", "BM_CopyCachedPicture"}});
}
