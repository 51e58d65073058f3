#pragma once
// vips' own programs as yardsticks: found on the path, run on one thread each, on the core the
// benchmark was pinned to. Header only.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>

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

// Pins to one core and finds the programs; without them the benchmark is skipped (its rounds
// drained) and false returned.
inline bool Prepare(benchmark::State& state, QString& vips, QString& vipsthumbnail) {
  PinToOneCore();
  if (Find(vips, vipsthumbnail)) return true;
  state.SkipWithError("vips and vipsthumbnail are needed (libvips-tools)");
  for (auto _ : state) {
  }
  return false;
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

}  // namespace VipsPrograms
