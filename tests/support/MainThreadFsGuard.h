#pragma once
// Records every call into the file system that the main thread makes on a path of a watched
// volume: the calls of the C library that name a path (stat and its kin, open, access, opendir,
// readlink, realpath, statfs, inotify watches), whoever makes them (the program, std::filesystem,
// Qt), each with the stack that made it. A volume that may not answer holds such a call for as
// long as its server does not, so a test that watches those volumes finds any call the program
// forgot to send to the volume's own thread, whether or not the server answers while it runs.
//
// Linked into a test binary as an object of its own (tests/CMakeLists.txt: orvel_fsguard): its
// definitions of those functions stand in front of the C library's for the whole process and pass
// every call on. Unwatched, a call costs one atomic load more.
//
// Watch and Stop on the thread that counts as the main thread (the one that calls Watch).
#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport::MainThreadFsGuard {

struct Call {
  std::string function;  // "stat", "openat", ...
  std::string path;      // absolute, as the call named it (relative ones resolved)
  std::string stack;     // one frame a line, innermost first
};

// Starts recording the calls of the calling thread on items at or under volumes (mount points),
// forgetting what was recorded before.
void Watch(std::vector<std::filesystem::path> volumes);
// Stops recording; what was recorded stays for Calls.
void Stop();
// What was recorded since Watch, from the from-th call on (each call's stack is named now). The
// first 10,000 calls are kept; Dropped counts those past them (a call repeated in a loop).
std::vector<Call> Calls(size_t from = 0);
size_t Dropped();
// The calls as a report: each call with the innermost frames of its stack.
std::string Report(const std::vector<Call>& calls, int frames = 14);

}  // namespace TestSupport::MainThreadFsGuard
