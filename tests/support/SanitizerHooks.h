#pragma once
// The sanitizer builds' hooks, defined once in each test binary: include this in the file that
// holds the binary's main, and nowhere else. Nothing in a build without a sanitizer.
#include "TestSupport.h"

#include <cstdarg>
#include <sched.h>
#include <unistd.h>

#ifdef ORVEL_LSAN_SUPPRESSIONS
// The sanitizer build: leaks inside system libraries are listed in the tree and left out of
// every test binary's report (LSAN_OPTIONS given by the caller is read after this).
extern "C" const char* __lsan_default_options() { return "suppressions=" ORVEL_LSAN_SUPPRESSIONS; }
// Undefined behaviour ends the test binary (the build does not recover from it); the stack says
// which test's code ran into it.
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
#endif
#ifdef ORVEL_TSAN_SUPPRESSIONS
// The thread sanitizer build; a report fails the test binary at its exit (TSAN_OPTIONS given
// by the caller is read after this). The system libraries (Qt, glib) are built without the
// sanitizer, which sees their copies and frees but not the locks around them: those accesses are
// left out, and what still needs it is listed in the tree. Thumbnailers start through Qt's
// process start, which forks a process that has threads: the child only runs the program.
extern "C" const char* __tsan_default_options() { return TestSupport::kTsanOptions; }

// Qt starts a process with clone(CLONE_VM | CLONE_VFORK): the child runs in the parent's memory
// until it execs. The sanitizer's clone handler sets up the child of a process with threads by
// switching off race checks and synchronisation for the calling thread, and with CLONE_VM that is
// the parent's own thread state: after one process start from a process with threads, that
// thread's writes and lock hand-overs are no longer recorded, so a worker that reads what it
// wrote later is measured against writes made before the start. Under the sanitizer the child
// gets a copy of the memory instead (a plain fork, which Qt also supports), so the handler's
// switches land in the child only.
extern "C" int __interceptor_clone(int (*fn)(void*), void* stack, int flags, void* arg, pid_t* parentTid, void* tls,
                                   pid_t* childTid);
extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
  va_list more;
  va_start(more, arg);
  pid_t* parentTid = va_arg(more, pid_t*);
  void* tls = va_arg(more, void*);
  pid_t* childTid = va_arg(more, pid_t*);
  va_end(more);
  constexpr int kSharedUntilExec = CLONE_VM | CLONE_VFORK;
  if ((flags & kSharedUntilExec) == kSharedUntilExec) flags &= ~kSharedUntilExec;
  return __interceptor_clone(fn, stack, flags, arg, parentTid, tls, childTid);
}
#endif
