// Assigning a script to a job of 10,000 files of one folder (compile, run, repair, free-name
// check, validation), next to a hand-written loop doing the least the same outcome needs per
// file in the same run: decode the name, upper-case its first character, split off the
// extension, one lstat of the new name, the 255-byte check, a duplicate check in a hash set
// and the encoding back to bytes. Compare the pair rather than absolute times.
#include "renamer/Renamer.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 10000;

const std::vector<fs::path>& Files() {
  static std::unique_ptr<QTemporaryDir> dir;
  static std::vector<fs::path> files;
  if (!dir) {
    dir = std::make_unique<QTemporaryDir>();
    const fs::path root = QFile::encodeName(dir->path()).toStdString();
    for (int i = 0; i < kFiles; ++i) {
      files.push_back(root / ("img_" + std::to_string(i) + ".jpg"));
      std::ofstream(files.back()) << 'x';
    }
  }
  return files;
}

void BM_AssignScript(benchmark::State& state) {
  const std::vector<fs::path>& files = Files();
  for (auto _ : state) {
    Renamer job(files);
    job.SetScript(QStringLiteral("[ファイル名][の左:1文字][を大文字にする]"));
    benchmark::DoNotOptimize(job.GetEntryAtIndex(kFiles - 1)->GetNewName());
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_HandWrittenLoop(benchmark::State& state) {
  const std::vector<fs::path>& files = Files();
  for (auto _ : state) {
    QSet<QString> taken;
    std::vector<QByteArray> names;
    names.reserve(files.size());
    for (const fs::path& file : files) {
      QString name = QFile::decodeName(QByteArray::fromStdString(file.filename().native()));
      if (!name.isEmpty()) name[0] = name[0].toUpper();
      const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
      const QString body = dot < 0 ? name : name.left(dot);
      const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
      const QByteArray encoded = QFile::encodeName(body + QLatin1Char('.') + extension);
      struct stat st {};
      const bool free = ::lstat((file.parent_path() / encoded.toStdString()).c_str(), &st) != 0;
      const bool fits = encoded.size() <= 255;
      const bool unique = !taken.contains(name);
      taken.insert(name);
      if (free && fits && unique) names.push_back(encoded);
    }
    benchmark::DoNotOptimize(names);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

}  // namespace

BENCHMARK(BM_AssignScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandWrittenLoop)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
