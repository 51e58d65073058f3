#pragma once
// The set-up a window benchmark shares: HOME and the XDG settings, data and cache folders under
// a folder of its own (so no run reads or writes the user's), removed when the process exits,
// then an application on the platform given (offscreen unless a benchmark needs a display) that
// lives until the process ends, with the system log silenced.
#include "core/ErrMng.h"

#include <QApplication>
#include <QByteArray>

#include <cstdlib>
#include <filesystem>
#include <utility>

namespace BenchApplication {

inline void StartInTempHome(const std::filesystem::path& root, const char* platform = "offscreen") {
  // The folder's owner lives as long as the application, so nothing else would remove it.
  static std::filesystem::path removedAtExit;
  removedAtExit = root;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(removedAtExit, ignored);
  });
  for (const auto& [variable, name] : {std::pair{"HOME", "home"}, std::pair{"XDG_CONFIG_HOME", "config"},
                                       std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CACHE_HOME", "cache"}}) {
    std::filesystem::create_directories(root / name);
    qputenv(variable, QByteArray::fromStdString((root / name).native()));
  }
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", platform);
  new QApplication(argc, argv);  // lives until the process ends
  ErrMng::SetSyslogSink([](int, const QString&) {});
}

}  // namespace BenchApplication
