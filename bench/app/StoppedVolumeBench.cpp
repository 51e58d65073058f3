// The main thread's longest stretch with a FUSE volume (bindfs) mounted in the home whose server
// is stopped, as a network share whose server went away: each round makes a folder window's
// directory tree (every volume's row, the stopped volume's row expanded and looked at again) and
// opens every menu of the bar with its enabling pass, after one round while it still answered.
// "longest_ms" is the longest round (the first question to the just-stopped volume is waited for
// once, briefly); a wait on the volume would last as long as the server is stopped. Where FUSE or bindfs is missing the
// benchmark says so and measures nothing.
#include "../support/BenchApplication.h"
#include "app/AppMenuEnabling.h"
#include "app/Menu.h"

#include "osbridge/FileFacts.h"
#include "widgets/MenuModel.h"
#include "widgets/MivoDirTree.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct Scene {
  QTemporaryDir dir;
  fs::path volume;
  pid_t server = 0;
  std::string whyNot;
};

dev_t DeviceOf(const fs::path& item) {
  struct stat st {};
  return ::stat(item.c_str(), &st) == 0 ? st.st_dev : dev_t(0);
}

// Mounts served at at with bindfs; the server's id, or 0.
pid_t MountBindfs(const fs::path& served, const fs::path& at, std::string& whyNot) {
  const std::string bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs")).toStdString();
  if (::access("/dev/fuse", R_OK | W_OK) != 0 || bindfs.empty()) {
    whyNot = "no FUSE or no bindfs here";
    return 0;
  }
  const std::string from = served.native(), to = at.native();
  const char* argv[] = {"bindfs", "-f", "-o", "attr_timeout=0,entry_timeout=0,negative_timeout=0",
                        from.c_str(), to.c_str(), nullptr};
  const pid_t server = ::fork();
  if (server == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never left behind stopped
    ::execv(bindfs.c_str(), const_cast<char* const*>(argv));
    ::_exit(127);
  }
  for (int i = 0; server > 0 && i < 1000 && DeviceOf(at) == DeviceOf(at.parent_path()); ++i) {
    if (::waitpid(server, nullptr, WNOHANG) == server) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (server > 0 && DeviceOf(at) != DeviceOf(at.parent_path())) return server;
  whyNot = "bindfs did not mount here";
  if (server > 0) ::kill(server, SIGKILL);
  return 0;
}

void Round(const fs::path& volume) {
  MivoDirTree tree;
  tree.Init(false);
  for (int64_t row = 0; row < tree.RowCount(); ++row)
    if (auto node = std::dynamic_pointer_cast<MivoFolderTreeListItem>(tree.GetItemForRow(row));
        node && node->FolderItem() == volume) {
      tree.SetExpanded(row, true);
      benchmark::DoNotOptimize(node->Icon());
    }
  tree.UpdateList();
  for (QMenu* menu : MenuModel::Shared().Menus()) {
    menu->popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    menu->hide();
  }
  benchmark::DoNotOptimize(FileFacts::DisplayName(volume));
}

Scene& TheScene() {
  static Scene* scene = [] {
    // A mount namespace of the process's own where the machine allows: no other program meets
    // the stopped volume. Before any thread.
    if (::unshare(CLONE_NEWNS) == 0) ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    auto* made = new Scene;  // lives until the process ends, like the application
    const fs::path root = QFile::encodeName(made->dir.path()).toStdString();
    BenchApplication::StartInTempHome(root);
    const fs::path home = root / "home";
    fs::create_directories(home / "Pictures");
    fs::create_directories(root / "served" / "photos");
    made->volume = home / "share";
    fs::create_directories(made->volume);
    made->server = MountBindfs(root / "served", made->volume, made->whyNot);
    Menu::Menu();
    AppMenuEnabling::Install();
    if (made->server) {
      // Once while the volume answers: what is built at the first use (menus, icons, the tree's
      // rows) is not counted against the stopped volume.
      Round(made->volume);
      ::kill(made->server, SIGSTOP);
      static pid_t stopped = made->server;
      static fs::path mountPoint = made->volume;
      std::atexit([] {
        ::kill(stopped, SIGCONT);
        ::umount2(mountPoint.c_str(), MNT_DETACH);
        ::kill(stopped, SIGTERM);
        ::waitpid(stopped, nullptr, 0);
      });
    }
    return made;
  }();
  return *scene;
}

void BM_MainThreadWithAStoppedVolume(benchmark::State& state) {
  Scene& scene = TheScene();
  if (!scene.server) {
    state.SkipWithError(scene.whyNot.c_str());
    return;
  }
  double longest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    Round(scene.volume);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    longest = std::max(longest, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["longest_ms"] = longest * 1000;
}
BENCHMARK(BM_MainThreadWithAStoppedVolume)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
