/*
 * Finds a folder closed to group and others, making it when missing. Private and Swap list
 * candidates from the environment, and FirstPrivate takes the first that MakeFolders can make and
 * IsPrivateFolder accepts, or throws IOException. No result is kept, so each call checks again.
 */
#include "core/TempDir.h"

#include "core/Exceptions.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace TempDir {
namespace {

std::optional<fs::path> AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  fs::path p(value);
  if (!p.is_absolute()) return std::nullopt;  // relative values are invalid by the XDG rules
  return p;
}

// Creates each missing component below an existing ancestor, private to this user.
bool MakeFolders(const fs::path& folder) {
  fs::path built;
  for (const fs::path& part : folder) {
    built /= part;
    // EEXIST is the normal answer for leading parts such as /; it also comes for a file or a link,
    // so IsPrivateFolder must still check the result.
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool IsPrivateFolder(const fs::path& folder) {
  struct stat st {};
  // lstat does not follow a link at the end of the path, so a link to a folder is refused.
  if (::lstat(folder.c_str(), &st) != 0) return false;
  // Mode 0700 passes; 0750 fails, as 0750 & 077 is 050.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::optional<fs::path> CacheFolder() {
  if (auto cache = AbsoluteEnv("XDG_CACHE_HOME")) return *cache / "orvel";
  if (auto home = AbsoluteEnv("HOME")) return *home / ".cache" / "orvel";
  return std::nullopt;
}

// The first candidate that is (or can be made) a private folder of ours.
fs::path FirstPrivate(const std::vector<fs::path>& candidates) {
  for (const fs::path& candidate : candidates) {
    if (MakeFolders(candidate) && IsPrivateFolder(candidate)) return candidate;
  }
  QString tried;
  for (const fs::path& candidate : candidates) {
    tried += (tried.isEmpty() ? QString() : QStringLiteral(", ")) + QFile::decodeName(candidate.c_str());
  }
  throw IOException(QStringLiteral("No private temporary folder: ") + tried);
}

}  // namespace

fs::path Private() {
  std::vector<fs::path> candidates;
  if (auto runtime = AbsoluteEnv("XDG_RUNTIME_DIR")) candidates.push_back(*runtime / "orvel");
  if (auto cache = CacheFolder()) candidates.push_back(*cache / "tmp");
  return FirstPrivate(candidates);
}

fs::path Swap() {
  std::vector<fs::path> candidates;
  // The only candidate: with neither XDG_CACHE_HOME nor HOME usable, the list stays empty and
  // FirstPrivate throws.
  if (auto cache = CacheFolder()) candidates.push_back(*cache / "swap");
  return FirstPrivate(candidates);
}

}  // namespace TempDir
