#pragma once
// vips' own programs as yardsticks: found on the path, run on one thread each, on the core the
// benchmark was pinned to, or several at once on every core. Header only.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace VipsPrograms {

// Pins the process (and the programs it starts, which inherit it) to the core it runs on.
inline void PinToOneCore() {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(std::max(sched_getcpu(), 0), &one);
  sched_setaffinity(0, sizeof(one), &one);
}

// The paths of vips and vipsthumbnail; false when either is missing (libvips-tools).
inline bool Find(QString& vips, QString& vipsthumbnail) {
  vips = QStandardPaths::findExecutable("vips");
  vipsthumbnail = QStandardPaths::findExecutable("vipsthumbnail");
  return !vips.isEmpty() && !vipsthumbnail.isEmpty();
}

// Pins to one core, where the job then runs alone (no helper threads), and finds the programs;
// without them the benchmark is skipped (its rounds drained) and false returned.
inline bool Prepare(benchmark::State& state, QString& vips, QString& vipsthumbnail) {
  PinToOneCore();
  qputenv("ORVEL_FX_THREADS", "1");
  if (Find(vips, vipsthumbnail)) return true;
  state.SkipWithError("vips and vipsthumbnail are needed (libvips-tools)");
  for (auto _ : state) {
  }
  return false;
}

// Every core for the job (its helper threads are made by this thread, and take its cores) and
// for the programs, and finds them as Prepare does. Gives how many cores that is, 0 when the
// programs are missing.
inline int PrepareEveryCore(benchmark::State& state, QString& vips, QString& vipsthumbnail) {
  cpu_set_t every;
  CPU_ZERO(&every);
  const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
  for (long i = 0; i < cores; ++i) CPU_SET(i, &every);
  sched_setaffinity(0, sizeof(every), &every);
  qputenv("ORVEL_FX_THREADS", QByteArray::number(qlonglong(cores)));
  if (Find(vips, vipsthumbnail)) return int(cores);
  state.SkipWithError("vips and vipsthumbnail are needed (libvips-tools)");
  for (auto _ : state) {
  }
  return 0;
}

// True when the program ran and exited with 0.
inline bool Run(const QString& program, const QStringList& arguments, int timeoutMs = 600000) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("VIPS_CONCURRENCY", "1");
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

struct Command {
  QString program;
  QStringList arguments;
};

// Runs the commands in turn, width of them at a time (each program on one thread); true when
// every one exited with 0.
inline bool RunAll(const std::vector<Command>& commands, int width, int timeoutMs = 600000) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("VIPS_CONCURRENCY", "1");
  std::deque<std::unique_ptr<QProcess>> running;
  bool ok = true;
  const auto finishOldest = [&] {
    QProcess& process = *running.front();
    ok = process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0 && ok;
    running.pop_front();
  };
  for (const Command& command : commands) {
    if (int(running.size()) >= width) finishOldest();
    running.push_back(std::make_unique<QProcess>());
    running.back()->setProcessEnvironment(environment);
    running.back()->start(command.program, command.arguments);
  }
  while (!running.empty()) finishOldest();
  return ok;
}

}  // namespace VipsPrograms
