/*
 * Decides which reported file-system calls to record, and turns the records into text on request.
 * Watch stores the volumes and the calling thread; orvel_fsguard_seen then drops calls from other
 * threads, resolves the path as text, compares it with the volumes and keeps the raw stack
 * addresses. Those addresses get their names only in Calls, whose result Report can format. One
 * mutex guards the volumes and the records, while two atomics outside it let an unrelated call
 * leave without locking. Stop only lowers the flag, so the records outlast it.
 */
#include "support/MainThreadFsGuard.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace fs = std::filesystem;

namespace TestSupport::MainThreadFsGuard {
namespace {

constexpr int kMaxFrames = 48;
constexpr size_t kMaxKept = 10000;

struct Recorded {
  std::string function;
  std::string path;
  std::vector<void*> frames;
};

std::atomic<bool> watching{false};
std::atomic<pthread_t> mainThread{};

// lock guards the other three fields. It is not recursive, so nothing that could lock it again may
// run while it is held.
struct State {
  std::mutex lock;
  std::vector<std::string> volumes;  // each ending in "/"
  std::vector<Recorded> calls;
  size_t dropped = 0;  // recorded past kMaxKept
};
State& TheState() {
  static State* state = new State;  // never torn down: a late call at exit finds it whole
  return *state;
}

// Set while the guard itself runs on a thread: what it calls is not the program's.
thread_local bool inside = false;

// Gives an absolute, normalised path with a slash added, so that a prefix test is enough:
// "/mnt/share" becomes "/mnt/share/" and matches that volume, while "/mnt/share2/" does not. An
// empty result (the base folder cannot be read) matches no volume. Symbolic links in the path are
// not followed.
std::string Resolved(int dirfd, const char* path) {
  std::string full;
  if (path[0] == '/') {
    full = path;
  } else {
    char base[4096];
    ssize_t length = -1;
    if (dirfd == AT_FDCWD) {
      length = ::getcwd(base, sizeof base) ? static_cast<ssize_t>(std::char_traits<char>::length(base)) : -1;
    } else {
      const std::string link = "/proc/self/fd/" + std::to_string(dirfd);
      // readlink writes no terminating zero, hence the explicit length below.
      length = ::readlink(link.c_str(), base, sizeof base);
    }
    if (length <= 0) return {};
    full.assign(base, static_cast<size_t>(length));
    full += '/';
    full += path;
  }
  // Pure text: "//mnt/share/." names the mount point.
  std::string clean = fs::path(full).lexically_normal().native();
  if (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean + '/';
}

std::string Symbol(void* frame) {
  Dl_info info{};
  if (!::dladdr(frame, &info) || !info.dli_sname) {
    char** names = ::backtrace_symbols(&frame, 1);
    std::string text = names ? names[0] : "?";
    // The names and their array are one allocation, so a single free releases both.
    std::free(names);
    return text;
  }
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status),
                                                        &std::free);
  return status == 0 && demangled ? demangled.get() : info.dli_sname;
}

}  // namespace

void Watch(std::vector<fs::path> volumes) {
  State& state = TheState();
  std::lock_guard hold(state.lock);
  state.calls.clear();
  state.dropped = 0;
  state.volumes.clear();
  for (const fs::path& volume : volumes) {
    std::string text = volume.lexically_normal().native();
    if (text.empty()) continue;
    if (text.back() != '/') text += '/';
    state.volumes.push_back(std::move(text));
  }
  mainThread.store(::pthread_self());
  // Raised last, once the volumes and the thread are in place; with no usable volume it stays
  // false.
  watching.store(!state.volumes.empty());
}

void Stop() { watching.store(false); }

size_t Dropped() {
  State& state = TheState();
  std::lock_guard hold(state.lock);
  return state.dropped;
}

std::vector<Call> Calls(size_t from) {
  std::vector<Recorded> recorded;
  {
    State& state = TheState();
    std::lock_guard hold(state.lock);
    if (from < state.calls.size()) recorded.assign(state.calls.begin() + static_cast<std::ptrdiff_t>(from), state.calls.end());
  }
  // Naming frames may itself touch files; inside keeps such calls out of the records, and the lock
  // is already released.
  const bool wasInside = inside;
  inside = true;
  std::vector<Call> calls;
  for (const Recorded& one : recorded) {
    Call call{one.function, one.path, {}};
    for (void* frame : one.frames) call.stack += Symbol(frame) + '\n';
    calls.push_back(std::move(call));
  }
  inside = wasInside;
  return calls;
}

std::string Report(const std::vector<Call>& calls, int frames) {
  std::string text;
  for (const Call& call : calls) {
    text += call.function + " " + call.path + "\n";
    size_t at = 0;
    for (int i = 0; i < frames && at < call.stack.size(); ++i) {
      const size_t end = call.stack.find('\n', at);
      text += "    " + call.stack.substr(at, end - at) + "\n";
      // With no further line break, substr has taken the rest and at moves to the end, which stops
      // the loop.
      at = end == std::string::npos ? call.stack.size() : end + 1;
    }
  }
  return text;
}

}  // namespace TestSupport::MainThreadFsGuard

// Called by every stand-in before it passes the call on (MainThreadFsGuardCalls.cpp).
extern "C" void orvel_fsguard_seen(const char* function, int dirfd, const char* path) {
  using namespace TestSupport::MainThreadFsGuard;
  if (!watching.load(std::memory_order_relaxed) || !path || !path[0] || inside) return;
  if (!::pthread_equal(::pthread_self(), mainThread.load())) return;
  inside = true;
  const std::string full = Resolved(dirfd, path);
  State& state = TheState();
  bool watched = false;
  {
    std::lock_guard hold(state.lock);
    for (const std::string& volume : state.volumes)
      if (full.compare(0, volume.size(), volume) == 0) watched = true;
  }
  if (watched) {
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    // The first two frames are this function and the stand-in.
    Recorded call{function, full.substr(0, full.size() - 1), std::vector<void*>(frames + std::min(count, 2), frames + count)};
    std::lock_guard hold(state.lock);
    // A call repeated in a loop would otherwise fill the memory: its first ones show it.
    if (state.calls.size() < kMaxKept) state.calls.push_back(std::move(call));
    else ++state.dropped;
  }
  inside = false;
}

extern "C" int orvel_fsguard_needs_mode(int flags) {
#ifdef O_TMPFILE
  // O_TMPFILE shares a bit with O_DIRECTORY, so the whole mask is compared: O_DIRECTORY alone
  // needs no mode.
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
#else
  return (flags & O_CREAT) != 0;
#endif
}

extern "C" int orvel_fsguard_at_fdcwd() { return AT_FDCWD; }
