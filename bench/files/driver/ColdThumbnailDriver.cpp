// A program that makes the cold thumbnails of the files it is given the way the program makes a
// folder's: its allocator set as the program's start-up sets it, the thumbnail plug-in bound, and
// the previews asked for by as many worker threads as a folder viewer has. Its figures are for
// ColdThumbnailCpuBench, which runs it beside the same driver built from an older tree
// (cold-thumbnail-then.sh), so the source uses only what both trees have.
//
//   bench_files_cold_thumbnail_driver <size> <file>...
//
// XDG_CACHE_HOME should name an empty folder. Prints "cpu_s <CPU seconds of the process while the
// thumbnails were made> thumbnails <count> peak_rss_kib <peak>" and ends with status 0 when every
// file got a thumbnail, 1 otherwise.
#include "core/MemoryUtil.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelGCDMng.h"
#include "files/OrvelPluginHost.h"

#include <QCoreApplication>
#include <QImage>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <size> <file>...\n", argv[0]);
    return 2;
  }
#ifdef ORVEL_START_SHARES_ARENAS
  // The program's first start-up step (app/StartUp.cpp), before any thread exists.
  MemoryUtil::ShareArenas();
#endif
  // With an application object the workers count as workers, and large files go to the plug-in.
  QCoreApplication application(argc, argv);
  OrvelGCDMng::InitOrvelGCDMng();
  // The plug-in built with this driver's tree.
  if (!OrvelPluginHost::LoadOrvelGCDPlugin(std::filesystem::path(ORVEL_GCD_PLUGIN_PATH))) {
    std::fprintf(stderr, "the thumbnail plug-in %s was not bound\n", ORVEL_GCD_PLUGIN_PATH);
    return 2;
  }
  const int size = std::atoi(argv[1]);
  std::vector<std::shared_ptr<OrvelFile>> items;
  for (int i = 2; i < argc; ++i) items.push_back(MakeFile(std::filesystem::path(argv[i])));

  const double before = CpuSeconds();
  std::atomic<size_t> next{0};
  std::atomic<int> made{0};
  std::vector<std::thread> workers;
  for (int64_t t = 0; t < OrvelFolderMng::LoadPreviewWithGCDMaxThread(); ++t)
    workers.emplace_back([&] {
      for (size_t i = next++; i < items.size(); i = next++)
        if (!items[i]->Preview(size, false, false).isNull()) ++made;
    });
  for (std::thread& worker : workers) worker.join();
  const double cpu = CpuSeconds() - before;

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("cpu_s %.4f thumbnails %d peak_rss_kib %ld\n", cpu, made.load(), usage.ru_maxrss);
  std::fflush(stdout);
  // The plug-in's threads and the items are left to the process's end: nothing more is measured.
  const bool all = made.load() == static_cast<int>(items.size());
  _exit(all ? 0 : 1);
}
