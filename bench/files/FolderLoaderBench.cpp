// Folder listing costs against their yardsticks in the same run: the flat listing against a bare
// readdir + lstat loop, a reload with one change against a fresh load, and the picture test
// against one hash look-up of the lower-cased extension.
#include "RatioReporter.h"
#include "files/FileTypeMng.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolderLoader.h"
#include "osbridge/BasicFileInfo.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder of `count` entries, made once per size: pictures, text files, a few dot files and
// a few folders.
fs::path Folder(int count) {
  static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
  auto& dir = folders[count];
  if (!dir) {
    dir = std::make_unique<QTemporaryDir>();
    const fs::path root = QFile::encodeName(dir->path()).toStdString();
    static const char* const kExtensions[] = {".jpg", ".PNG", ".txt", ".gif", ".mov"};
    for (int i = 0; i < count; ++i) {
      const std::string name = (i % 97 == 0 ? "." : "") + std::string(i % 2 ? "IMG_" : "doc_") + std::to_string(i);
      if (i % 499 == 0) fs::create_directory(root / name);
      else std::ofstream(root / (name + kExtensions[i % 5])) << 'x';
    }
  }
  return QFile::encodeName(dir->path()).toStdString();
}

void BM_GetChildren(benchmark::State& state) {
  const fs::path folder = Folder(static_cast<int>(state.range(0)));
  OrvelFolderLoader loader;
  for (auto _ : state) benchmark::DoNotOptimize(loader.GetChildren(folder));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GetChildren)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The name-ordered listing alone, which the flat listing starts from.
void BM_FInfoGetChildren(benchmark::State& state) {
  const fs::path folder = Folder(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(BasicFileInfo::FInfo_GetChildren(folder));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FInfoGetChildren)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The yardstick: every entry read and lstat'ed, nothing else.
void BM_ReaddirLstat(benchmark::State& state) {
  const fs::path folder = Folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<fs::path> items;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      fs::path item = folder / name;
      struct stat st {};
      ::lstat(item.c_str(), &st);
      items.push_back(std::move(item));
    }
    ::closedir(dir);
    benchmark::DoNotOptimize(items);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReaddirLstat)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LoadAsOrvelFile(benchmark::State& state) {
  const fs::path folder = Folder(100000);
  OrvelFolderLoader loader;
  for (auto _ : state) benchmark::DoNotOptimize(loader.LoadAsOrvelFile(folder));
}
BENCHMARK(BM_LoadAsOrvelFile)->Unit(benchmark::kMillisecond);

// Each round one file comes or goes, and the previous round's objects are reused.
void BM_ReloadAsOrvelFile(benchmark::State& state) {
  const fs::path folder = Folder(100000);
  const fs::path extra = folder / "extra.jpg";
  OrvelFolderLoader loader;
  auto items = loader.LoadAsOrvelFile(folder);
  for (auto _ : state) {
    state.PauseTiming();
    if (fs::exists(extra)) fs::remove(extra);
    else std::ofstream(extra) << 'x';
    state.ResumeTiming();
    items = loader.ReloadAsOrvelFile(folder, items);
  }
  fs::remove(extra);
}
BENCHMARK(BM_ReloadAsOrvelFile)->Unit(benchmark::kMillisecond);

const fs::path kPictureName = "/home/user/Pictures/2024/IMG_1234.JPG";

void BM_IsImageFile(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FileTypeMng::IsImageFile(kPictureName, state.range(0) != 0));
}
BENCHMARK(BM_IsImageFile)->Arg(0)->Arg(1);

// The yardstick: the extension of the same name lower-cased and looked up once.
void BM_HashLookUpOfExtension(benchmark::State& state) {
  const QHash<QString, QString> table = {{QStringLiteral("jpg"), QStringLiteral("JPEG")},
                                         {QStringLiteral("png"), QStringLiteral("PNG")},
                                         {QStringLiteral("gif"), QStringLiteral("GIF")}};
  const QString name = QStringLiteral("IMG_1234.JPG");
  for (auto _ : state) {
    const QString extension = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    benchmark::DoNotOptimize(table.value(extension));
  }
}
BENCHMARK(BM_HashLookUpOfExtension);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv, {
      {"BM_GetChildren/10000", "BM_ReaddirLstat/10000"},
      {"BM_GetChildren/100000", "BM_ReaddirLstat/100000"},
      {"BM_ReloadAsOrvelFile", "BM_LoadAsOrvelFile"},
      {"BM_IsImageFile/0", "BM_HashLookUpOfExtension"},
      {"BM_IsImageFile/1", "BM_HashLookUpOfExtension"}});
}
