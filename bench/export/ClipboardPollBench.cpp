// The clipboard window's poll while another program holds a 3840 x 2160 picture on the
// clipboard: a tick with the clipboard unchanged (the picture kept from the last decode) against
// a tick after a reported change (the picture fetched from the other program and decoded), in
// turn in the same run. The first should cost at most a twentieth of the second.
//
// Needs an X server: with no DISPLAY it starts an Xvfb of its own (and ends it at exit). The
// picture's owner is xclip.
#include "../support/AlternatingPair.h"
#include "../support/BenchApplication.h"
#include "../support/BenchPhotos.h"
#include "export/WinClipboard.h"

#include <QClipboard>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

WinClipboard* window = nullptr;

void BM_ClipboardPoll(benchmark::State& state) {
  if (!window) {
    state.SkipWithError("no clipboard picture to poll");
    return;
  }
  AlternatingPair::Run(
      state, "unchanged_tick",
      [] {
        window->UpdateContents();
        return !window->ClipImg().isNull();
      },
      "decoding_tick",
      [] {
        emit QGuiApplication::clipboard()->dataChanged();
        window->UpdateContents();
        return !window->ClipImg().isNull();
      });
}
BENCHMARK(BM_ClipboardPoll)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

pid_t xvfb = 0;

// Starts Xvfb on a free display and points DISPLAY at it; false when it cannot.
bool StartXvfb() {
  int ready[2];
  if (::pipe(ready) != 0) return false;
  xvfb = ::fork();
  if (xvfb == 0) {
    ::close(ready[0]);
    // Ends with this process, also when it aborts.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Its output would hold the caller's pipes open after this process has gone.
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    const std::string fd = std::to_string(ready[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  char number[16] = {};
  const ssize_t n = ::read(ready[0], number, sizeof number - 1);
  ::close(ready[0]);
  if (xvfb < 0 || n <= 0) return false;
  // The display number, ended by a line feed.
  ::setenv("DISPLAY", (":" + std::to_string(std::atoi(number))).c_str(), 1);
  std::atexit([] { ::kill(xvfb, SIGTERM); ::waitpid(xvfb, nullptr, 0); });
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !StartXvfb()) {
    std::fprintf(stderr, "ClipboardPollBench: no X server (Xvfb) to run under\n");
    return 0;
  }
  QTemporaryDir root;
  BenchApplication::StartInTempHome(QFile::encodeName(root.path()).toStdString(), "xcb");
  const QString photo = root.filePath(QStringLiteral("photo.png"));
  const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
  if (!xclip.isEmpty() && BenchPhotos::Photo(3840, 2160).save(photo, "PNG") &&
      QProcess::execute(xclip, {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                QStringLiteral("image/png"), QStringLiteral("-i"), photo}) == 0) {
    window = WinClipboard::Instance();
    window->show();
    window->UpdateContents();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Taking the selection back ends xclip.
  QGuiApplication::clipboard()->setText(QStringLiteral("done"));
  QCoreApplication::processEvents();
  delete window;
  return 0;
}
