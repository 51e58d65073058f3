#include "core/TempFolderItem.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/TempDir.h"
#include "core/TextFileIO.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::mutex removerMutex;
TempFolderItem::Remover removerOverride;

QString Shown(const fs::path& p) { return QFile::decodeName(p.c_str()); }

int64_t DrawNumber() {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  thread_local std::uniform_int_distribution<int64_t> digits(0, 9999999);
  return digits(engine);
}

// The subfolder when it is a real folder (made now if missing); else the base folder.
fs::path FolderFor(const fs::path& base, const QString& subfolderName) {
  if (subfolderName.isEmpty()) return base;
  const fs::path sub = base / QFile::encodeName(subfolderName).toStdString();
  if (::mkdir(sub.c_str(), 0700) != 0 && errno != EEXIST) {
    const int error = errno;
    throw IOException(QStringLiteral("Cannot make the folder ") + Shown(sub) + QStringLiteral(": ") +
                          TextFileIO::ErrnoText(error),
                      error);
  }
  struct stat st {};
  if (::lstat(sub.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return sub;
  return base;
}

bool Exists(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

TempFolderItem::TempFolderItem(const QString& subfolderName)
    : TempFolderItem(TempDir::Private(), subfolderName) {}

TempFolderItem::TempFolderItem(const fs::path& baseFolder, const QString& subfolderName) {
  const fs::path folder = FolderFor(baseFolder, subfolderName);
  // The name is taken by creating the file exclusively: testing a name and then creating it
  // would leave a gap in which another process could plant a file or link there.
  for (;;) {
    path_ = folder / ("tmp" + std::to_string(::getpid()) + "_" + std::to_string(DrawNumber()));
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return;
    }
    if (errno != EEXIST && errno != EINTR) break;
  }
  ErrMng::LogError(QStringLiteral("TempFolderItem"), QStringLiteral("Fail to create tempfile : ") + Shown(path_));
}

TempFolderItem::~TempFolderItem() {
  Remover remover;
  {
    std::lock_guard lock(removerMutex);
    remover = removerOverride;
  }
  if (remover) {
    remover(path_);
  } else {
    ::unlink(path_.c_str());
  }
  if (Exists(path_)) {
    ErrMng::LogError(QStringLiteral("TempFolderItem"), QStringLiteral("Fail to delete : ") + Shown(path_));
  }
}

namespace {

constexpr std::string_view kSwapPrefix = "tmp";
constexpr std::string_view kWritePrefix = ".orvel-";
constexpr std::string_view kWriteSuffix = ".tmp";
constexpr size_t kWriteRandomDigits = 16;

bool AllOf(std::string_view text, std::string_view digits) {
  return !text.empty() && text.find_first_not_of(digits) == std::string_view::npos;
}

// The process id of "<pid>_<rest>" when pid is a decimal number of up to nine digits and rest
// passes isRest; 0 otherwise.
template <class IsRest>
long MakerOf(std::string_view name, IsRest isRest) {
  const size_t mark = name.find('_');
  if (mark == std::string_view::npos || mark == 0 || mark > 9) return 0;
  const std::string_view pid = name.substr(0, mark);
  if (!AllOf(pid, "0123456789") || !isRest(name.substr(mark + 1))) return 0;
  return std::stol(std::string(pid));
}

// The maker of a swap file "tmp<pid>_<digits>"; 0 for any other name.
long SwapFileMaker(std::string_view name) {
  if (!name.starts_with(kSwapPrefix)) return 0;
  return MakerOf(name.substr(kSwapPrefix.size()),
                 [](std::string_view number) { return number.size() <= 7 && AllOf(number, "0123456789"); });
}

// The maker of a write temporary, exactly ".orvel-<pid>_<16 lowercase hex digits>.tmp"; 0 for
// any other name, near misses included.
long WriteTemporaryMaker(std::string_view name) {
  if (!name.starts_with(kWritePrefix) || !name.ends_with(kWriteSuffix)) return 0;
  name = name.substr(kWritePrefix.size(), name.size() - kWritePrefix.size() - kWriteSuffix.size());
  return MakerOf(name, [](std::string_view random) {
    return random.size() == kWriteRandomDigits && AllOf(random, "0123456789abcdef");
  });
}

bool HasEnded(long process) { return ::kill(process, 0) != 0 && errno == ESRCH; }

// Removes the regular files of this user directly in folder whose maker (makerOf, 0 for names
// not ours) has ended; with intoSubfolders the same one level down. Links and folders are
// never removed, whatever their names.
int64_t SweepFolder(const fs::path& folder, long (*makerOf)(std::string_view), bool intoSubfolders) {
  int64_t removed = 0;
  std::error_code error;
  // Names first: a user's folder may hold thousands of photos, and only a name of ours is
  // worth a look at the item itself.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (intoSubfolders && fs::is_directory(it->symlink_status(kind))) {
      removed += SweepFolder(it->path(), makerOf, false);
      continue;
    }
    const long maker = makerOf(it->path().filename().native());
    if (maker <= 0) continue;
    struct stat facts {};
    if (::lstat(it->path().c_str(), &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_uid != ::geteuid()) continue;
    if (!HasEnded(maker)) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace

int64_t TempFolderItem::SweepStaleSwapFiles() { return SweepFolder(TempDir::Swap(), &SwapFileMaker, true); }

int64_t TempFolderItem::SweepStaleWriteTemporaries(const fs::path& folder) {
  return SweepFolder(folder, &WriteTemporaryMaker, false);
}

std::string TempFolderItem::WriteTemporaryName(uint64_t random) {
  char number[17];
  std::snprintf(number, sizeof number, "%016llx", static_cast<unsigned long long>(random));
  return std::string(kWritePrefix) + std::to_string(::getpid()) + "_" + number + std::string(kWriteSuffix);
}

void TempFolderItem::SetRemoverForTesting(Remover remover) {
  std::lock_guard lock(removerMutex);
  removerOverride = std::move(remover);
}
