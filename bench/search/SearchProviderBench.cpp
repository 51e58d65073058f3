// The current folder's provider against a bare loop doing the same work: for each item of a
// loaded folder, read its display name, make its match key and test whether it holds the query's.
#include "core/StringUtil.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "search/CrDirSearchProvider.h"
#include "../support/AlternatingPair.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The folder is static, so every call gives the same path, and it is removed when the process
// ends.
fs::path Root() {
  static QTemporaryDir dir;
  return QFile::encodeName(dir.path()).toStdString();
}

void BM_CrDirSearch(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const fs::path folderPath = Root() / "folder";
  // The library may call this function several times while it settles on an iteration count; the
  // files are written only the first time.
  if (!fs::exists(folderPath)) {
    fs::create_directories(folderPath);
    for (int i = 0; i < count; ++i) std::ofstream(folderPath / ("picture" + std::to_string(i) + ".jpg"));
  }
  const auto folder = OrvelFolderMng::NewOrvelFolder(folderPath);
  // A partly listed folder would give both sides less work than the argument says, so the run
  // stops here.
  if (folder->Count() != count) {
    state.SkipWithError("folder not listed");
    return;
  }
  // None of the file names written above holds this text, so neither side collects matches, and an
  // empty result is the expected one.
  const QString query = QStringLiteral("nomatch");
  CrDirSearchProvider provider(folder);
  provider.SetQuery(query);
  AlternatingPair::Run(
      state, "provider", [&] { return provider.DoSearch().empty(); }, "loop",
      [&] {
        // Made inside the timed loop, as the query's key is part of the work compared.
        const QString key = StringUtil::MatchKey(query);
        int found = 0;
        // Items are numbered from 1, so the last one is Count() itself.
        for (int64_t n = 1; n <= folder->Count(); ++n)
          if (const auto item = folder->GetContentsAtNum(n); item && StringUtil::MatchKey(item->DisplayName()).contains(key))
            ++found;
        return found == 0;
      });
}
BENCHMARK(BM_CrDirSearch)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before the application object and the benchmarks exist, so that settings looked up through
  // it stay in the temporary folder.
  const fs::path config = Root() / "config";
  fs::create_directories(config);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
