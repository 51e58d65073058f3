// A later start handing over as many documents as a message carries (names of about 2 MB, what a
// command line can give): from its connection to the running program's receiving them whole and
// confirmed; and from its connection to the alert that tells the user which of them could not be
// opened (none is there: files missing in folders that exist, and in folders that do not), shown
// by the real alert box and closed as soon as it is up. The listener runs on this thread's events,
// the start on a thread of its own, as in a second process.
#include "../support/BenchApplication.h"
#include "app/AppLifeCycle.h"
#include "app/AppRegistration.h"
#include "app/RunningInstance.h"
#include "browser/BrowserRegistration.h"
#include "core/DialogService.h"
#include "messages/MC.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerRegistration.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Scene {
  QTemporaryDir dir;
  // Short, so that the message carries as many names as a command line of short names does.
  QTemporaryDir pictures{QStringLiteral("/tmp/ho-XXXXXX")};
  fs::path socket;
  RunningInstance::Documents documents;
  // The same number of names, of files that are not there.
  RunningInstance::Documents missing;
};

// The real alert box, closed as soon as its modal loop runs; what it was asked to tell is kept.
class ClosedAlerts : public QtDialogService {
 public:
  std::vector<AlertRequest> alerts;
  AlertButton ShowAlert(const AlertRequest& request) override {
    alerts.push_back(request);
    QTimer::singleShot(0, [] {
      if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    return QtDialogService::ShowAlert(request);
  }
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
    // A hundred folders of pictures, every other one there, each named in turn.
    const fs::path pictures = QFile::encodeName(made->pictures.path()).toStdString();
    for (int k = 0; k < 100; k += 2) fs::create_directories(pictures / ("d" + std::to_string(k)));
    bytes = 0;
    for (int i = 0;; ++i) {
      fs::path document = pictures / ("d" + std::to_string(i % 100)) / (std::to_string(i) + ".jpg");
      if (bytes + document.native().size() + 1 > RunningInstance::kMaxMessage) break;
      bytes += document.native().size() + 1;
      made->missing.push_back(std::move(document));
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

// From the later start's connection to the alert shown, as a user sees it: the running program
// has started (a home window is open) and opens what it is handed as it does in a real run.
void BM_HandOverOfTwoMegabytesToItsAlert(benchmark::State& state) {
  Scene& scene = TheScene();
  AppRegistration::Register();
  BrowserRegistration::Register();
  ViewerRegistration::Register();
  auto dialogs = std::make_shared<ClosedAlerts>();
  DialogService::Install(dialogs);
  FolderViewerMng::SetHomeFolder(QFile::encodeName(scene.dir.path()).toStdString());
  AppLifeCycle::Install({});
  AppLifeCycle::InitOrvel();
  QCoreApplication::processEvents();
  RunningInstance::Listener listener(scene.socket, &AppLifeCycle::OpenHandedOver, &AppLifeCycle::TakesHandedOver);
  if (listener.Listen() != RunningInstance::Listening::Yes) {
    state.SkipWithError("cannot listen");
    return;
  }
  for (auto _ : state) {
    dialogs->alerts.clear();
    auto start = std::async(std::launch::async, [&scene] {
      return RunningInstance::HandOver(scene.socket, scene.missing);
    });
    std::optional<RunningInstance::HandOverResult> result;
    while (dialogs->alerts.empty()) {
      if (!result && start.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        result = start.get();
        if (*result != RunningInstance::HandOverResult::Taken) break;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (!result) result = start.get();
    if (*result != RunningInstance::HandOverResult::Taken || dialogs->alerts.empty()) {
      state.SkipWithError("not taken");
      return;
    }
    const AlertRequest& alert = dialogs->alerts.front();
    if (alert.explanation != MC::FillMsg(MC::Msg_Job_FailedItems(), QString::number(scene.missing.size()))) {
      state.SkipWithError("the alert does not count every name");
      return;
    }
  }
  DialogService::Install(nullptr);
  state.counters["documents"] = static_cast<double>(scene.missing.size());
}

}  // namespace

BENCHMARK(BM_HandOverOfTwoMegabytes)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandOverOfTwoMegabytesToItsAlert)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
