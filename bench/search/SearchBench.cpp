// The folder history's search and the path completion against bare loops doing the same work:
// the search against a scan of the same keys with a contains test and a stat of each match; the
// completion against a readdir + fstatat loop that reads ".hidden" once, makes each kept name's
// key and sorts by bytes. The search folder's walk against a recursive readdir + fstatat walk
// (no links followed, one device, invisible names skipped) that makes each name's key and tests
// it for the keyword's.
#include "core/StringUtil.h"
#include "search/HistorySearch.h"
#include "search/PathUtil.h"
#include "search/WalkMetadataQuery.h"
#include "../support/AlternatingPair.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path Root() {
  static QTemporaryDir dir;
  return QFile::encodeName(dir.path()).toStdString();
}

// A history of count folders on local disk, half of them named "match...".
std::vector<fs::path> Folders(int count) {
  static std::map<int, std::vector<fs::path>> made;
  auto& folders = made[count];
  if (folders.empty()) {
    const fs::path root = Root() / ("h" + std::to_string(count));
    for (int i = 0; i < count; ++i) {
      folders.push_back(root / ((i % 2 ? "match" : "other") + std::to_string(i)));
      fs::create_directories(folders.back());
    }
  }
  return folders;
}

void BM_HistorySearch(benchmark::State& state) {
  const std::vector<fs::path> folders = Folders(static_cast<int>(state.range(0)));
  HistorySearch::ResetForTest();
  for (const fs::path& folder : folders) HistorySearch::Add(folder);
  std::vector<QString> keys;
  for (const fs::path& folder : folders) keys.push_back(StringUtil::MatchKey(QFile::decodeName(folder.filename().c_str())));
  const QString query = QStringLiteral("MATCH");
  AlternatingPair::Run(
      state, "search", [&] { return HistorySearch::Search(query, QStringLiteral("name")).size() == folders.size() / 2; },
      "scan",
      [&] {
        const QString q = StringUtil::MatchKey(query);
        std::vector<fs::path> found;
        for (size_t i = keys.size(); i-- > 0;) {
          struct stat st {};
          if (keys[i].contains(q) && ::stat(folders[i].c_str(), &st) == 0) found.push_back(folders[i]);
        }
        return found.size() == folders.size() / 2;
      });
}
BENCHMARK(BM_HistorySearch)->Arg(1001)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_SearchRelativePath(benchmark::State& state) {
  const fs::path folder = Root() / "completion";
  if (!fs::exists(folder)) {
    for (int i = 0; i < 5000; ++i) fs::create_directories(folder / ("sub" + std::to_string(i)));
    std::ofstream(folder / ".hidden") << "sub7\n";
  }
  const QString text = QFile::decodeName(folder.c_str()) + QStringLiteral("/");
  AlternatingPair::Run(
      state, "completion", [&] { return PathUtil::SearchRelativePath(fs::path(), text).size() == 5000; },
      "readdir",
      [&] {
        std::vector<std::pair<std::string, QString>> kept;
        std::ifstream hiddenFile(folder / ".hidden");
        std::vector<std::string> hidden;
        for (std::string line; std::getline(hiddenFile, line);) hidden.push_back(line);
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return false;
        while (dirent* entry = ::readdir(dir)) {
          const std::string name = entry->d_name;
          if (name.front() == '.' || std::find(hidden.begin(), hidden.end(), name) != hidden.end()) continue;
          struct stat st {};
          if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode)) continue;
          kept.emplace_back(name, StringUtil::MatchKey(QFile::decodeName(entry->d_name)));
        }
        ::closedir(dir);
        std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return kept.size() == 4999;
      });
}
BENCHMARK(BM_SearchRelativePath)->Unit(benchmark::kMillisecond);

// A tree of 100,110 entries: 10 folders of 10 folders of 1000 files and one dotted file each.
fs::path WalkTree() {
  const fs::path root = Root() / "walk";
  if (!fs::exists(root)) {
    for (int a = 0; a < 10; ++a)
      for (int b = 0; b < 10; ++b) {
        const fs::path folder = root / ("dir" + std::to_string(a)) / ("sub" + std::to_string(b));
        fs::create_directories(folder);
        std::ofstream(folder / ".dot");
        for (int i = 0; i < 1000; ++i) std::ofstream(folder / ("photo" + std::to_string(i) + ".jpg"));
      }
  }
  return root;
}

// Counts the entries below fd whose key holds key: the yardstick's walk.
int64_t PlainWalk(int fd, dev_t device, const QString& key, int64_t& entries) {
  DIR* dir = ::fdopendir(fd);
  if (!dir) return 0;
  int64_t found = 0;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    ++entries;
    if (StringUtil::MatchKey(QFile::decodeName(entry->d_name)).contains(key)) ++found;
    if (S_ISDIR(st.st_mode) && st.st_dev == device) {
      const int child = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) found += PlainWalk(child, device, key, entries);
    }
  }
  ::closedir(dir);
  return found;
}

void BM_WalkQuery(benchmark::State& state) {
  const fs::path root = WalkTree();
  const QString keyword = QStringLiteral("zebra");
  // The walk must cover the whole tree for the figure to mean anything.
  size_t pictures = 0;
  WalkMetadataQuery::Walk(
      root, QStringLiteral("photo"), {}, [&](MetadataItems added) { pictures += added.size(); }, [] { return false; });
  if (pictures != 100000) {
    state.SkipWithError("the walk did not cover the tree");
    return;
  }
  AlternatingPair::Run(
      state, "walk",
      [&] {
        size_t found = 0;
        WalkMetadataQuery::Walk(
            root, keyword, {}, [&](MetadataItems added) { found += added.size(); }, [] { return false; });
        return found == 0;
      },
      "readdir",
      [&] {
        const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) return false;
        int64_t entries = 0;
        const int64_t found = PlainWalk(fd, st.st_dev, StringUtil::MatchKey(keyword), entries);
        return found == 0 && entries == 100110;
      });
}
BENCHMARK(BM_WalkQuery)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The history document goes to a settings folder of the run's own.
  const fs::path config = Root() / "config";
  fs::create_directories(config);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
