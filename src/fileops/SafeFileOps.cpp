/*
 * Copies, renames and removes single file system entries with direct system calls. A file copy is
 * written to a temporary name beside its target, given its attributes, mode and times, and takes
 * the final name last through RenameNoReplace, so a half-written file does not appear under the
 * target's name. Links take the same route. For a folder the parts are separate: MakeFolder, then
 * its contents, then CopyFolderFacts. Where a cleanup call follows a failed step, errno is saved
 * first, since the cleanup may overwrite it.
 */
#include "fileops/SafeFileOps.h"

#include "core/TempFolderItem.h"

#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace SafeFileOps {

namespace {

// A name in the target's folder that nobody else uses: a hidden, random one, in the form a later
// write into the folder removes when a killed copy left it behind.
fs::path TempNameBeside(const fs::path& target) {
  // The same folder normally means the same file system, which the final rename needs: across file
  // systems it fails with EXDEV.
  return target.parent_path() / TempFolderItem::WriteTemporaryName(QRandomGenerator::global()->generate64());
}

// Best effort: an attribute that cannot be read or set is skipped and the caller is not told. The
// list is fetched twice, first for its size and then for the names.
void CopyUserAttributes(int fromFd, int toFd) {
  ssize_t size = ::flistxattr(fromFd, nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<size_t>(size));
  size = ::flistxattr(fromFd, names.data(), names.size());
  if (size <= 0) return;
  for (ssize_t i = 0; i < size;) {
    const char* name = names.data() + i;
    const std::string n(name);
    // Names lie back to back, each ended by a null byte: with "user.a" and "user.b" i goes 0, 7,
    // 14.
    i += static_cast<ssize_t>(n.size()) + 1;
    if (n.rfind("user.", 0) != 0) continue;
    const ssize_t length = ::fgetxattr(fromFd, name, nullptr, 0);
    if (length < 0) continue;
    std::vector<char> value(static_cast<size_t>(length));
    // A value whose length changed between the two calls is left out rather than stored in part.
    if (::fgetxattr(fromFd, name, value.data(), value.size()) != length) continue;
    ::fsetxattr(toFd, name, value.data(), value.size(), 0);
  }
}

int CopyLink(const fs::path& from, const fs::path& to) {
  std::vector<char> target(4096);
  const ssize_t n = ::readlink(from.c_str(), target.data(), target.size() - 1);
  if (n < 0) return errno;
  // readlink writes no terminating null, so one byte of the buffer was held back for it.
  target[static_cast<size_t>(n)] = '\0';
  const fs::path temp = TempNameBeside(to);
  if (::symlink(target.data(), temp.c_str()) != 0) return errno;
  const int err = RenameNoReplace(temp, to);
  if (err != 0) ::unlink(temp.c_str());
  return err;
}

int CopyData(int in, int out, const Copied& told) {
  // In the kernel where the file systems allow it; else through a buffer. Told in pieces small
  // enough that a stop asked is taken within a moment.
  const size_t piece = told ? size_t(8) << 20 : size_t(1) << 30;
  for (bool copied = false;;) {
    // Null offsets make the call use and advance the descriptors' own positions, so each round
    // goes on where the last one ended.
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, piece, 0);
    if (n == 0) return 0;
    if (n > 0) {
      copied = true;
      if (told && !told(n)) return ECANCELED;
      continue;
    }
    if (errno == EINTR) continue;
    // The buffer loop takes over only when the very first piece is refused with one of these
    // codes, which say that this kind of copy is not possible here. Once bytes have been moved, or
    // with another code such as ENOSPC, the error is final.
    if (copied || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF))
      return errno;
    break;
  }
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    // write may take less than it was given: of 65536 bytes with 40000 written, the next round
    // sends the remaining 25536.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += put;
    }
    if (told && !told(got)) return ECANCELED;
  }
}

}  // namespace

int RenameNoReplace(const fs::path& from, const fs::path& to) {
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1 /* RENAME_NOREPLACE */) == 0)
    return 0;
  const int err = errno;
  // These codes mean the no-replace rename is unsupported; others, such as EEXIST, are real
  // answers and go to the caller.
  if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
  // The file system cannot rename without replacing: a hard link refuses a taken name too.
  struct stat st {};
  // Folders cannot be hard-linked, so for them the rename's own error is returned.
  if (::lstat(from.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return err;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

int CopyItem(const fs::path& from, const fs::path& to, const Copied& copied) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return errno;
  if (S_ISLNK(st.st_mode)) return CopyLink(from, to);
  if (S_ISDIR(st.st_mode)) return EISDIR;
  struct stat existing {};
  // Spares copying the data when the name is already taken. A name taken during the copy is still
  // caught by RenameNoReplace at the end.
  if (::lstat(to.c_str(), &existing) == 0) return EEXIST;
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return errno;
  const fs::path temp = TempNameBeside(to);
  // O_EXCL refuses a temporary name that exists, and 0600 keeps the unfinished copy to its owner
  // until fchmod sets the source's mode.
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return err;
  }
  int err = CopyData(in, out, copied);
  if (err == 0) {
    // Attributes come before the mode: setting a user attribute needs write permission on the
    // file, which a source mode such as 0444 would take away. The mask then keeps the permission
    // bits and drops the file type: 0100644 becomes 0644.
    CopyUserAttributes(in, out);
    if (::fchmod(out, st.st_mode & 07777) != 0) err = errno;
  }
  if (err == 0) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
  }
  // close can report a write error that came late, so it is checked before the copy gets its final
  // name; an earlier error is kept.
  if (::close(out) != 0 && err == 0) err = errno;
  ::close(in);
  if (err == 0) err = RenameNoReplace(temp, to);
  if (err != 0) ::unlink(temp.c_str());
  return err;
}

int CopyFolderFacts(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = ::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return err;
  }
  int err = 0;
  struct stat st {};
  if (::fstat(in, &st) != 0) err = errno;
  if (err == 0) {
    CopyUserAttributes(in, out);
    if (::fchmod(out, st.st_mode & 07777) != 0) err = errno;
  }
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  // Here a failure to set the times is returned, while CopyItem goes on without them.
  if (err == 0 && ::futimens(out, times) != 0) err = errno;
  ::close(out);
  ::close(in);
  return err;
}

int MakeFolder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0777) == 0) return 0;
  const int err = errno;
  struct stat st {};
  // lstat does not follow links, so a link to a folder still gives EEXIST.
  if (err == EEXIST && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  return err;
}

int RemoveItem(const fs::path& item) {
  // unlink removes anything but a real folder (links as themselves); Linux answers EISDIR for
  // a folder, which then goes with rmdir.
  if (::unlink(item.c_str()) == 0) return 0;
  if (errno != EISDIR) return errno;
  // rmdir refuses a folder that still has contents, so nothing is removed recursively.
  return ::rmdir(item.c_str()) == 0 ? 0 : errno;
}

}  // namespace SafeFileOps
