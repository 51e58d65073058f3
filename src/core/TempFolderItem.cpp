#include "core/TempFolderItem.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/TempDir.h"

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
    throw IOException(QStringLiteral("Cannot make the folder ") + Shown(sub) + QStringLiteral(": ") +
                      QString::fromLocal8Bit(std::strerror(errno)));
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

constexpr std::string_view kWritePrefix = ".orvel-";
constexpr std::string_view kWriteSuffix = ".tmp";

// The process from "<prefix><pid>_<number><suffix>" where number is made of digits; 0 when the
// name has another form.
long MakerIn(std::string_view name, std::string_view prefix, std::string_view suffix, std::string_view digits) {
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return 0;
  name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const size_t mark = name.find('_');
  if (mark == std::string_view::npos || mark == 0 || mark > 9 || mark + 1 == name.size()) return 0;
  const std::string_view pid = name.substr(0, mark), number = name.substr(mark + 1);
  if (pid.find_first_not_of("0123456789") != std::string_view::npos ||
      number.find_first_not_of(digits) != std::string_view::npos)
    return 0;
  return std::stol(std::string(pid));
}

// The process that made an item of ours, from its name "tmp<pid>_<number>" or a write
// temporary's; 0 for other names.
long MakerOf(const std::string& name) {
  if (const long maker = MakerIn(name, "tmp", "", "0123456789")) return maker;
  return MakerIn(name, kWritePrefix, kWriteSuffix, "0123456789abcdef");
}

int64_t SweepFolder(const fs::path& folder, bool intoSubfolders) {
  int64_t removed = 0;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    const fs::file_status status = it->symlink_status(kind);
    if (kind) continue;
    if (fs::is_directory(status)) {
      if (intoSubfolders) removed += SweepFolder(it->path(), false);
      continue;
    }
    const long maker = fs::is_regular_file(status) ? MakerOf(it->path().filename().native()) : 0;
    if (maker <= 0 || (::kill(maker, 0) == 0 || errno != ESRCH)) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace

int64_t TempFolderItem::SweepStale(const fs::path& baseFolder, bool intoSubfolders) {
  return SweepFolder(baseFolder, intoSubfolders);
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
