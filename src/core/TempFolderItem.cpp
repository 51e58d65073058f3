#include "core/TempFolderItem.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/TempDir.h"
#include "core/TextFileIO.h"

#include <QFile>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <random>
#include <set>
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

constexpr std::string_view kSwapPrefix = "tmp";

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
    path_ = folder / (std::string(kSwapPrefix) + WriterMark(Self()) + "_" + std::to_string(DrawNumber()));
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
constexpr std::string_view kTreeSuffix = ".copy";
constexpr size_t kWriteRandomDigits = 16;

bool AllOf(std::string_view text, std::string_view digits) {
  return !text.empty() && text.find_first_not_of(digits) == std::string_view::npos;
}

// A decimal number of 1 to maxDigits digits.
std::optional<uint64_t> Number(std::string_view text, size_t maxDigits) {
  if (text.size() > maxDigits || !AllOf(text, "0123456789")) return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The writer of "<pid>.<start>.<namespace>_<rest>" when rest passes isRest; nothing for any
// other name, the older "<pid>_<rest>" included.
template <class IsRest>
std::optional<TempFolderItem::Writer> WriterOf(std::string_view name, IsRest isRest) {
  const size_t mark = name.find('_');
  if (mark == std::string_view::npos || !isRest(name.substr(mark + 1))) return std::nullopt;
  const std::string_view writer = name.substr(0, mark);
  const size_t first = writer.find('.');
  const size_t second = first == std::string_view::npos ? first : writer.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto pid = Number(writer.substr(0, first), 9);
  const auto start = Number(writer.substr(first + 1, second - first - 1), 20);
  const auto space = Number(writer.substr(second + 1), 20);
  if (!pid || *pid == 0 || !start || !space) return std::nullopt;
  return TempFolderItem::Writer{long(*pid), *start, *space};
}

// The writer of a swap file "tmp<mark>_<digits>".
std::optional<TempFolderItem::Writer> SwapFileWriter(std::string_view name) {
  if (!name.starts_with(kSwapPrefix)) return std::nullopt;
  return WriterOf(name.substr(kSwapPrefix.size()),
                  [](std::string_view number) { return number.size() <= 7 && AllOf(number, "0123456789"); });
}

// The writer of exactly ".orvel-<mark>_<16 lowercase hex digits><suffix>"; nothing for any
// other name, near misses included.
std::optional<TempFolderItem::Writer> HiddenWriter(std::string_view name, std::string_view suffix) {
  if (!name.starts_with(kWritePrefix) || !name.ends_with(suffix)) return std::nullopt;
  name = name.substr(kWritePrefix.size(), name.size() - kWritePrefix.size() - suffix.size());
  return WriterOf(name, [](std::string_view random) {
    return random.size() == kWriteRandomDigits && AllOf(random, "0123456789abcdef");
  });
}

// Field 22 of /proc/<pid>/stat ("self" for this process): when the process started.
std::optional<uint64_t> StartTime(const std::string& pid) {
  const std::optional<QByteArray> facts = [&]() -> std::optional<QByteArray> {
    QFile file(QString::fromLatin1("/proc/%1/stat").arg(QString::fromStdString(pid)));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
  }();
  if (!facts) return std::nullopt;
  // The name in parentheses may hold spaces and parentheses: the fields follow the last ')'.
  const qsizetype close = facts->lastIndexOf(')');
  if (close < 0) return std::nullopt;
  const QList<QByteArray> fields = facts->mid(close + 1).simplified().split(' ');
  // fields[0] is field 3, so field 22 is fields[19].
  if (fields.size() < 20) return std::nullopt;
  bool ok = false;
  const uint64_t start = fields[19].toULongLong(&ok);
  return ok ? std::optional(start) : std::nullopt;
}

TempFolderItem::Writer FindSelf() {
  TempFolderItem::Writer self;
  self.pid = ::getpid();
  self.start = StartTime("self").value_or(0);
  struct stat space {};
  if (::stat("/proc/self/ns/pid", &space) == 0) self.pidNamespace = uint64_t(space.st_ino);
  return self;
}

std::string WriterName(std::string_view suffix, uint64_t random) {
  char number[17];
  std::snprintf(number, sizeof number, "%016llx", static_cast<unsigned long long>(random));
  return std::string(kWritePrefix) + TempFolderItem::WriterMark(TempFolderItem::Self()) + "_" + number +
         std::string(suffix);
}

// Removes the items of this user directly in folder whose writer (writerOf, nothing for names
// not ours) has ended: regular files, and with trees also real folders with their contents;
// with intoSubfolders the same one level down. Links are never removed, whatever their names.
using WriterOfName = std::optional<TempFolderItem::Writer> (*)(std::string_view);
int64_t SweepFolder(const fs::path& folder, WriterOfName fileWriter, WriterOfName treeWriter, bool intoSubfolders) {
  int64_t removed = 0;
  std::error_code error;
  // Names first: a user's folder may hold thousands of photos, and only a name of ours is
  // worth a look at the item itself.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().native();
    std::optional<TempFolderItem::Writer> writer = fileWriter(name);
    const bool tree = !writer && treeWriter && (writer = treeWriter(name));
    if (!writer) {
      std::error_code kind;
      if (intoSubfolders && fs::is_directory(it->symlink_status(kind)))
        removed += SweepFolder(it->path(), fileWriter, treeWriter, false);
      continue;
    }
    struct stat facts {};
    if (::lstat(it->path().c_str(), &facts) != 0 || facts.st_uid != ::geteuid()) continue;
    if (!(tree ? S_ISDIR(facts.st_mode) : S_ISREG(facts.st_mode))) continue;
    if (!TempFolderItem::HasEnded(*writer)) continue;
    std::error_code gone;
    if (tree ? fs::remove_all(it->path(), gone) > 0 : ::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace

TempFolderItem::Writer TempFolderItem::Self() {
  // Looked up once per process (a forked child is a writer of its own), and again while a part
  // could not be read: a process out of descriptors must not name its writes as of an unknown
  // writer for the rest of its run.
  static std::mutex mutex;
  static Writer self;
  std::lock_guard lock(mutex);
  if (self.pid != ::getpid() || self.start == 0 || self.pidNamespace == 0) self = FindSelf();
  return self;
}

namespace {
// Read as the program loads, while descriptors are still to be had.
[[maybe_unused]] const TempFolderItem::Writer kSelfAtLoad = TempFolderItem::Self();
}  // namespace

std::string TempFolderItem::WriterMark(const Writer& writer) {
  return std::to_string(writer.pid) + "." + std::to_string(writer.start) + "." + std::to_string(writer.pidNamespace);
}

bool TempFolderItem::HasEnded(const Writer& writer) {
  const Writer self = Self();
  if (self.pidNamespace == 0 || writer.pidNamespace != self.pidNamespace) return false;
  if (::kill(writer.pid, 0) != 0) return errno == ESRCH;
  const std::optional<uint64_t> start = StartTime(std::to_string(writer.pid));
  // A living process of that id is taken for the writer when the starts cannot be compared.
  return writer.start != 0 && start && *start != writer.start;
}

int64_t TempFolderItem::SweepStaleSwapFiles() {
  return SweepFolder(TempDir::Swap(), &SwapFileWriter, nullptr, true);
}

namespace {

// The folders swept in this run, by their whole path.
std::mutex sweptMutex;
std::set<std::string> sweptFolders;

std::string KeyOf(const fs::path& folder) {
  std::error_code unused;
  fs::path key = fs::absolute(folder, unused).lexically_normal();
  // "a/b/." reads as "a/b/": the same folder as "a/b".
  if (!key.has_filename() && key.has_relative_path()) key = key.parent_path();
  return key.native();
}

}  // namespace

int64_t TempFolderItem::SweepStaleWriteTemporaries(const fs::path& folder) {
  const int64_t removed = SweepFolder(
      folder, [](std::string_view name) { return HiddenWriter(name, kWriteSuffix); },
      [](std::string_view name) { return HiddenWriter(name, kTreeSuffix); }, false);
  std::lock_guard lock(sweptMutex);
  sweptFolders.insert(KeyOf(folder));
  return removed;
}

int64_t TempFolderItem::SweepStaleWriteTemporariesOnce(const fs::path& folder) {
  {
    std::lock_guard lock(sweptMutex);
    if (sweptFolders.contains(KeyOf(folder))) return 0;
  }
  return SweepStaleWriteTemporaries(folder);
}

std::string TempFolderItem::WriteTemporaryName(uint64_t random) { return WriterName(kWriteSuffix, random); }

std::string TempFolderItem::CopyTreeFolderName(uint64_t random) { return WriterName(kTreeSuffix, random); }

void TempFolderItem::SetRemoverForTesting(Remover remover) {
  std::lock_guard lock(removerMutex);
  removerOverride = std::move(remover);
}
