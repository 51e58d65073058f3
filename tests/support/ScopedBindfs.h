#pragma once
// A FUSE volume (bindfs) for the object's lifetime that shows a fresh backing folder at a fresh
// mount point: what is written straight into the backing folder reaches the volume behind the
// kernel's watch of it, as another machine's writes reach a network share or an sshfs server's
// reach its volume. Where /dev/fuse, bindfs or the right to mount is missing, Mounted() is false
// and WhyNot() says why, for the test's skip message.
#include "support/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace TestSupport {

class ScopedBindfs {
 public:
  ScopedBindfs() {
    std::filesystem::create_directory(Backing());
    std::filesystem::create_directory(Path());
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) {
      whyNot_ = "no FUSE here (/dev/fuse cannot be opened)";
      return;
    }
    ::close(fuse);
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    if (bindfs.isEmpty()) {
      whyNot_ = "bindfs is not installed (scripts/setup.sh installs it)";
      return;
    }
    // bindfs returns once the volume is mounted, leaving its server in the background.
    QProcess mount;
    mount.start(bindfs, {QString::fromStdString(Backing().native()), QString::fromStdString(Path().native())});
    if (!mount.waitForFinished(60000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
      whyNot_ = "bindfs cannot mount here: " + mount.readAllStandardError().trimmed().toStdString();
      return;
    }
    struct statfs fs {};
    mounted_ = ::statfs(Path().c_str(), &fs) == 0 && static_cast<unsigned long>(fs.f_type) == FUSE_SUPER_MAGIC;
    if (!mounted_) whyNot_ = "bindfs left no FUSE volume at its mount point";
  }
  ~ScopedBindfs() {
    if (!mounted_) return;
    // Unmounted, its server ends; an unprivileged user unmounts through fusermount.
    if (::umount2(Path().c_str(), MNT_DETACH) != 0)
      QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-uz"), QString::fromStdString(Path().native())});
  }
  ScopedBindfs(const ScopedBindfs&) = delete;
  ScopedBindfs& operator=(const ScopedBindfs&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& WhyNot() const { return whyNot_; }
  // The volume's root, and the folder it shows.
  std::filesystem::path Path() const { return root_.Path() / "volume"; }
  std::filesystem::path Backing() const { return root_.Path() / "backing"; }

 private:
  ScopedTempDir root_;
  bool mounted_ = false;
  std::string whyNot_;
};

}  // namespace TestSupport
