#pragma once
// Helpers shared by the test binaries.
#include <QByteArray>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <utility>

namespace TestSupport {

// A temporary folder removed with the object; also points an environment variable at it for
// the object's lifetime when a name is given (XDG_CONFIG_HOME, XDG_RUNTIME_DIR, ...).
class ScopedTempDir {
 public:
  explicit ScopedTempDir(const char* envVar = nullptr);
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  std::filesystem::path Path() const;

 private:
  std::filesystem::path Root() const;

  QTemporaryDir dir_;
  QByteArray envVar_;
  QByteArray oldValue_;
  bool hadOld_ = false;
};

// Runs the main thread's events (queued calls, timers) until done() holds; false after
// timeoutMs.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Runs the main thread's events for ms milliseconds (to show that nothing more happens).
void PumpFor(int ms);

// Runs a function when the scope ends, however it ends (a failed ASSERT included): restores a
// global seam that a test set.
class OnExit {
 public:
  explicit OnExit(std::function<void()> restore) : restore_(std::move(restore)) {}
  ~OnExit() {
    if (restore_) restore_();
  }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

 private:
  std::function<void()> restore_;
};

// Bytes from a hex string such as "06 00 00 00 84 03" (blanks ignored).
QByteArray Hex(const char* text);

}  // namespace TestSupport
