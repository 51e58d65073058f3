#pragma once
// The set-up a window benchmark shares: HOME and the XDG settings and data folders under a
// folder of its own (so no run reads or writes the user's), removed when the process exits,
// then an offscreen application that lives until the process ends, with the system log
// silenced.
#include "core/ErrMng.h"

#include <QApplication>
#include <QByteArray>

#include <cstdlib>
#include <filesystem>

namespace BenchApplication {

inline void StartInTempHome(const std::filesystem::path& root) {
  // The folder's owner lives as long as the application, so nothing else would remove it.
  static std::filesystem::path removedAtExit;
  removedAtExit = root;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(removedAtExit, ignored);
  });
  for (const char* name : {"home", "config", "data"}) std::filesystem::create_directories(root / name);
  qputenv("HOME", QByteArray::fromStdString((root / "home").native()));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((root / "config").native()));
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / "data").native()));
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(argc, argv);  // lives until the process ends
  ErrMng::SetSyslogSink([](int, const QString&) {});
}

}  // namespace BenchApplication
