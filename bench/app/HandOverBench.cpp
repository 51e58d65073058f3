// A later start handing over as many documents as a message carries (names of about 2 MB, what a
// command line can give), from its connection to the running program's receiving them whole and
// confirmed: the listener runs on this thread's events, the start on a thread of its own, as in a
// second process.
#include "../support/BenchApplication.h"
#include "app/RunningInstance.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Scene {
  QTemporaryDir dir;
  fs::path socket;
  RunningInstance::Documents documents;
};

Scene& TheScene() {
  static Scene* scene = [] {
    auto* made = new Scene;  // lives until the process ends, like the application
    const fs::path root = QFile::encodeName(made->dir.path()).toStdString();
    BenchApplication::StartInTempHome(root);
    fs::create_directories(root / "runtime");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString((root / "runtime").native()));
    made->socket = RunningInstance::SocketPath(root / "settings");
    size_t bytes = 0;
    for (int i = 0;; ++i) {
      fs::path document = "/home/someone/Pictures/2026/holiday/IMG_" + std::to_string(i) + ".jpg";
      if (bytes + document.native().size() + 1 > RunningInstance::kMaxMessage) break;
      bytes += document.native().size() + 1;
      made->documents.push_back(std::move(document));
    }
    return made;
  }();
  return *scene;
}

void BM_HandOverOfTwoMegabytes(benchmark::State& state) {
  Scene& scene = TheScene();
  size_t received = 0;
  RunningInstance::Listener listener(scene.socket,
                                     [&received](const RunningInstance::Documents& d) { received = d.size(); });
  if (listener.Listen() != RunningInstance::Listening::Yes) {
    state.SkipWithError("cannot listen");
    return;
  }
  for (auto _ : state) {
    received = 0;
    auto start = std::async(std::launch::async, [&scene] {
      return RunningInstance::HandOver(scene.socket, scene.documents);
    });
    while (start.wait_for(std::chrono::seconds(0)) != std::future_status::ready || received == 0) {
      if (start.wait_for(std::chrono::seconds(0)) == std::future_status::ready && received == 0 &&
          listener.OpenExchanges() == 0)
        break;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (start.get() != RunningInstance::HandOverResult::Taken || received != scene.documents.size()) {
      state.SkipWithError("not taken");
      return;
    }
  }
  state.counters["documents"] = static_cast<double>(scene.documents.size());
}

}  // namespace

BENCHMARK(BM_HandOverOfTwoMegabytes)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
