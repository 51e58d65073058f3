// The stand-ins of MainThreadFsGuard: each tells the guard of the call, then passes it on to the
// next definition (the C library's). This file includes no header that declares them, so that
// their types need not repeat the library's attributes; the types are only passed through.
#include <dlfcn.h>

#include <cstdarg>
#include <cstdint>
#include <sys/types.h>

extern "C" {
// These three must match their definitions in MainThreadFsGuard.cpp by hand: C linkage puts no
// parameter types in the symbol, so the linker would accept a mismatch.
void orvel_fsguard_seen(const char* function, int dirfd, const char* path);
// Asked of the other file because O_CREAT comes from the header that also declares open, which
// cannot be included here.
int orvel_fsguard_needs_mode(int flags);
int orvel_fsguard_at_fdcwd();
}

namespace {

// The next definition of name, looked up once.
template <typename F>
F Next(F& cache, const char* name) {
  // Threads that meet a null cache together may each do the lookup; they find the same address, so
  // the repeated store does no harm and no lock is needed.
  F next = __atomic_load_n(&cache, __ATOMIC_ACQUIRE);
  if (!next) {
    next = reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
    __atomic_store_n(&cache, next, __ATOMIC_RELEASE);
  }
  return next;
}

// For calls without a folder descriptor: a relative path counts from the current folder.
void Seen(const char* function, const char* path) { orvel_fsguard_seen(function, orvel_fsguard_at_fdcwd(), path); }

}  // namespace

struct stat;
struct statfs;
struct statvfs;
struct statx;
struct __dirstream;
struct _IO_FILE;

// A call that names a path, then what follows it (types, then the same names).
#define ORVEL_FORWARD(Result, name, Params, Args)        \
  extern "C" Result name Params {                         \
    static Result(*next) Params = nullptr;                \
    Seen(#name, path);                                    \
    return Next(next, #name) Args;                        \
  }
// The same with a folder's descriptor before the path.
#define ORVEL_FORWARD_AT(Result, name, Params, Args)     \
  extern "C" Result name Params {                         \
    static Result(*next) Params = nullptr;                \
    orvel_fsguard_seen(#name, dirfd, path);               \
    return Next(next, #name) Args;                        \
  }

// The first line defines stat so that it runs Seen("stat", path) and then returns Next(next,
// "stat")(path, buf). The parameters must be called path and, in the AT form, dirfd, because the
// macro bodies use those names. Reporting comes before the real call, so a call that hangs is
// already recorded and errno is left as the library set it. The 64, _chk and _2 names are symbols
// of their own, reached by large-file or fortified builds, and each needs its own line. The 64
// forms can take the plain struct pointer because it is only handed on.
ORVEL_FORWARD(int, stat, (const char* path, struct stat* buf), (path, buf))
ORVEL_FORWARD(int, stat64, (const char* path, struct stat* buf), (path, buf))
ORVEL_FORWARD(int, lstat, (const char* path, struct stat* buf), (path, buf))
ORVEL_FORWARD(int, lstat64, (const char* path, struct stat* buf), (path, buf))
ORVEL_FORWARD_AT(int, fstatat, (int dirfd, const char* path, struct stat* buf, int flags), (dirfd, path, buf, flags))
ORVEL_FORWARD_AT(int, fstatat64, (int dirfd, const char* path, struct stat* buf, int flags), (dirfd, path, buf, flags))
ORVEL_FORWARD_AT(int, statx, (int dirfd, const char* path, int flags, unsigned int mask, struct statx* buf),
                 (dirfd, path, flags, mask, buf))
ORVEL_FORWARD(int, access, (const char* path, int how), (path, how))
ORVEL_FORWARD(int, euidaccess, (const char* path, int how), (path, how))
ORVEL_FORWARD(int, eaccess, (const char* path, int how), (path, how))
ORVEL_FORWARD_AT(int, faccessat, (int dirfd, const char* path, int how, int flags), (dirfd, path, how, flags))
ORVEL_FORWARD(ssize_t, readlink, (const char* path, char* buf, size_t size), (path, buf, size))
ORVEL_FORWARD(ssize_t, __readlink_chk, (const char* path, char* buf, size_t size, size_t room), (path, buf, size, room))
ORVEL_FORWARD_AT(ssize_t, readlinkat, (int dirfd, const char* path, char* buf, size_t size), (dirfd, path, buf, size))
ORVEL_FORWARD(char*, realpath, (const char* path, char* resolved), (path, resolved))
ORVEL_FORWARD(char*, __realpath_chk, (const char* path, char* resolved, size_t room), (path, resolved, room))
ORVEL_FORWARD(char*, canonicalize_file_name, (const char* path), (path))
ORVEL_FORWARD(__dirstream*, opendir, (const char* path), (path))
ORVEL_FORWARD(int, statfs, (const char* path, struct statfs* buf), (path, buf))
ORVEL_FORWARD(int, statfs64, (const char* path, struct statfs* buf), (path, buf))
ORVEL_FORWARD(int, statvfs, (const char* path, struct statvfs* buf), (path, buf))
ORVEL_FORWARD(int, statvfs64, (const char* path, struct statvfs* buf), (path, buf))
ORVEL_FORWARD(_IO_FILE*, fopen, (const char* path, const char* how), (path, how))
ORVEL_FORWARD(_IO_FILE*, fopen64, (const char* path, const char* how), (path, how))
ORVEL_FORWARD(int, __open_2, (const char* path, int flags), (path, flags))
ORVEL_FORWARD(int, __open64_2, (const char* path, int flags), (path, flags))
ORVEL_FORWARD_AT(int, __openat_2, (int dirfd, const char* path, int flags), (dirfd, path, flags))
ORVEL_FORWARD_AT(int, __openat64_2, (int dirfd, const char* path, int flags), (dirfd, path, flags))
ORVEL_FORWARD(int, mkdir, (const char* path, mode_t mode), (path, mode))
ORVEL_FORWARD(ssize_t, getxattr, (const char* path, const char* name, void* value, size_t size), (path, name, value, size))
ORVEL_FORWARD(ssize_t, lgetxattr, (const char* path, const char* name, void* value, size_t size), (path, name, value, size))

extern "C" int inotify_add_watch(int fd, const char* path, uint32_t mask) {
  static int (*next)(int, const char*, uint32_t) = nullptr;
  // fd is the inotify instance and not a folder, so the path is reported through Seen and never
  // resolved against fd.
  Seen("inotify_add_watch", path);
  return Next(next, "inotify_add_watch")(fd, path, mask);
}

// The mode that follows flags where they make a file, else 0.
#define ORVEL_MODE_AFTER(flags)                     \
  mode_t mode = 0;                                  \
  if (orvel_fsguard_needs_mode(flags)) {            \
    va_list rest;                                   \
    va_start(rest, flags);                          \
    mode = va_arg(rest, mode_t);                    \
    va_end(rest);                                   \
  }
// A caller passes a mode only when the flags may make a file, and reading an absent argument is
// undefined, so orvel_fsguard_needs_mode decides first. With O_RDONLY mode stays 0 and the library
// ignores it; with O_WRONLY | O_CREAT and 0644, 0644 is read and passed on. next is variadic too,
// so that the mode travels in the way the library expects.
#define ORVEL_FORWARD_OPEN(name)                                          \
  extern "C" int name(const char* path, int flags, ...) {                 \
    static int (*next)(const char*, int, ...) = nullptr;                  \
    Seen(#name, path);                                                    \
    ORVEL_MODE_AFTER(flags)                                               \
    return Next(next, #name)(path, flags, mode);                          \
  }
// dirfd is reported as well, so that a relative name can be resolved: "a.txt" with a descriptor of
// /mnt/share is recorded as /mnt/share/a.txt. For an absolute path the guard ignores it.
#define ORVEL_FORWARD_OPENAT(name)                                        \
  extern "C" int name(int dirfd, const char* path, int flags, ...) {      \
    static int (*next)(int, const char*, int, ...) = nullptr;             \
    orvel_fsguard_seen(#name, dirfd, path);                               \
    ORVEL_MODE_AFTER(flags)                                               \
    return Next(next, #name)(dirfd, path, flags, mode);                   \
  }
// Code built with 64-bit file offsets calls the 64 names, which would go unrecorded if only open
// and openat were defined.
ORVEL_FORWARD_OPEN(open)
ORVEL_FORWARD_OPEN(open64)
ORVEL_FORWARD_OPENAT(openat)
ORVEL_FORWARD_OPENAT(openat64)

