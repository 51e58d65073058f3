#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <string>
#include <link.h>
#include <sys/mount.h>

namespace TestSupport {

ScopedTempDir::ScopedTempDir(const char* envVar) {
  // The work folder sits one level down in a private root. A search for a moved item starts
  // at its grandparent, so it then stays inside this test's own folders: a file that another
  // test process makes meanwhile can never be taken for a deleted one that had its inode.
  std::filesystem::create_directory(Root() / "w");
  std::filesystem::permissions(Root() / "w", std::filesystem::perms::owner_all);  // private, as the root
  if (envVar) {
    envVar_ = envVar;
    hadOld_ = qEnvironmentVariableIsSet(envVar);
    oldValue_ = qgetenv(envVar);
    qputenv(envVar, QByteArray::fromStdString(Path().native()));
  }
}

ScopedTempDir::~ScopedTempDir() {
  // QTemporaryDir cannot remove names that are not valid UTF-8; remove by bytes first.
  std::error_code ignored;
  std::filesystem::remove_all(Root(), ignored);
  if (!envVar_.isEmpty()) {
    if (hadOld_)
      qputenv(envVar_.constData(), oldValue_);
    else
      qunsetenv(envVar_.constData());
  }
}

std::filesystem::path ScopedTempDir::Path() const { return Root() / "w"; }

std::filesystem::path ScopedTempDir::Root() const {
  return std::filesystem::path(QFile::encodeName(dir_.path()).toStdString());
}

ScopedTmpfs::ScopedTmpfs(size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  mounted_ = ::mount("tmpfs", Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  if (!mounted_) whyNot_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
}

ScopedTmpfs::~ScopedTmpfs() {
  if (mounted_) ::umount2(Path().c_str(), MNT_DETACH);
}

bool ScopedTmpfs::MakeReadOnly() {
  return mounted_ && ::mount("tmpfs", Path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                             nullptr) == 0;
}

QByteArray Hex(const char* text) {
  QByteArray compact(text);
  compact.replace(' ', QByteArray());
  compact.replace('\n', QByteArray());
  return QByteArray::fromHex(compact);
}

std::set<std::string> LoadedImagePlugIns() {
  // The libraries loaded, not the files mapped: any image reader (also one for a PNG alone, on
  // another thread) has Qt map each plug-in's file for a moment to read what it handles.
  std::set<std::string> loaded;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (const size_t at = name.find("/imageformats/"); at != std::string::npos)
          static_cast<std::set<std::string>*>(data)->insert(name.substr(at + std::strlen("/imageformats/")));
        return 0;
      },
      &loaded);
  return loaded;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done()) {
    if (elapsed.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

namespace {
const std::string kRunPrefix = "orvel_tests_run-";
}  // namespace

std::filesystem::path RunFolder(const std::filesystem::path& base, long pid) {
  return base / (kRunPrefix + std::to_string(pid));
}

void SweepRunFolders(const std::filesystem::path& base) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().native();
    if (name.rfind(kRunPrefix, 0) != 0) continue;
    const std::string digits = name.substr(kRunPrefix.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
    const long pid = std::stol(digits);
    if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) {
      std::error_code ignored;
      std::filesystem::remove_all(it->path(), ignored);
    }
  }
}

void PumpFor(int ms) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QProcessEnvironment ProgramEnvironment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#if defined(ORVEL_LSAN_SUPPRESSIONS) || defined(ORVEL_TSAN_SUPPRESSIONS)
#ifdef ORVEL_LSAN_SUPPRESSIONS
  const QString name = QStringLiteral("LSAN_OPTIONS");
  const QString options = QStringLiteral("suppressions=" ORVEL_LSAN_SUPPRESSIONS);
#else
  const QString name = QStringLiteral("TSAN_OPTIONS");
  const QString options = QString::fromLatin1(kTsanOptions);
#endif
  const QString given = environment.value(name);
  environment.insert(name, given.isEmpty() ? options : options + QLatin1Char(' ') + given);
#endif
  return environment;
}

int LargestColourDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 256;
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  return largest;
}

}  // namespace TestSupport
