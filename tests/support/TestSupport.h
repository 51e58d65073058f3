#pragma once
// Helpers shared by the test binaries.
#include <QByteArray>
#include <QImage>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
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

// A small tmpfs mounted on a fresh folder for the object's lifetime: another device, a volume
// that can be made read-only, or a disk that fills up at its size. Mounting needs privileges
// (root or CAP_SYS_ADMIN); where it fails, Mounted() is false and WhyNot() says why, for the
// test's skip message.
class ScopedTmpfs {
 public:
  explicit ScopedTmpfs(size_t bytes = size_t{1} << 20);
  ~ScopedTmpfs();
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& WhyNot() const { return whyNot_; }
  std::filesystem::path Path() const { return folder_.Path(); }
  // Remounts the volume read-only (what is on it stays readable); false when that failed.
  bool MakeReadOnly();

 private:
  ScopedTempDir folder_;
  bool mounted_ = false;
  std::string whyNot_;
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

#ifdef ORVEL_TSAN_SUPPRESSIONS
// The thread sanitizer's options for the test binaries and the program they start (see TestMain).
inline constexpr char kTsanOptions[] =
    "ignore_noninstrumented_modules=1 die_after_fork=0 second_deadlock_stack=1 suppressions=" ORVEL_TSAN_SUPPRESSIONS;
#endif

// The environment a test starts the built program in: this process's, and in a sanitizer build
// the options the test binaries run with (before any the caller gave), so that the program's
// report leaves out the system libraries as the tests' does.
QProcessEnvironment ProgramEnvironment();

// The largest difference in red, green or blue between the pixels of a and b at the same place;
// 256 when their sizes differ.
int LargestColourDifference(const QImage& a, const QImage& b);

// Bytes from a hex string such as "06 00 00 00 84 03" (blanks ignored).
QByteArray Hex(const char* text);

// The image format plug-ins loaded into this process, by file name ("libqjpeg.so").
std::set<std::string> LoadedImagePlugIns();

// Every temporary folder of a test run lies in one folder of the run, base/"orvel_tests_run-<pid>"
// (the run's TMPDIR), removed when the run ends. A run that was cut short leaves its folder;
// SweepRunFolders removes those of base whose process is gone and leaves the others.
std::filesystem::path RunFolder(const std::filesystem::path& base, long pid);
void SweepRunFolders(const std::filesystem::path& base);

}  // namespace TestSupport
