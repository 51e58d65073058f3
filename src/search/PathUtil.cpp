#include "search/PathUtil.h"

#include "core/StringUtil.h"
#include "osbridge/FileFacts.h"
#include "osbridge/VolumeFacts.h"

#include <QFile>

#include <algorithm>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace PathUtil {
namespace {

// The names of the folders in folder (links to folders included: they are browsed as folders),
// sorted, without the dotted and ".hidden"-listed ones, which are invisible even when the typed
// part starts with ".". A folder on a volume that may not answer is listed on the volume's
// thread: until it has answered, as its last answer said (nothing before the first).
std::vector<std::string> FolderNames(const fs::path& folder) {
  return VolumeFacts::Ask<std::vector<std::string>>(folder, "folder names", [folder] {
           const std::vector<std::string> hidden = FileFacts::HiddenNames(folder);
           std::vector<std::string> names;
           std::error_code ec;
           for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
             std::string name = it->path().filename().native();
             if (name.empty() || name.front() == '.') continue;
             if (std::find(hidden.begin(), hidden.end(), name) != hidden.end()) continue;
             // The kind the listing gave: a folder that is another volume's mount point is not
             // asked of that volume, which may be one that does not answer. A link is followed
             // through FileFacts, which asks such a volume on its own thread.
             std::error_code kind;
             if (it->is_symlink(kind) ? !FileFacts::IsFolder(it->path()) : !it->is_directory(kind)) continue;
             names.push_back(std::move(name));
           }
           std::sort(names.begin(), names.end());
           return names;
         }).value_or(std::vector<std::string>());
}

}  // namespace

std::vector<fs::path> SearchRelativePath(const fs::path& base, const QString& text) {
  std::vector<fs::path> result;
  std::string full;
  if (!text.startsWith(QLatin1Char('/'))) {
    if (base.empty()) return result;
    const fs::path folder = FileFacts::IsFolder(base) ? base : base.parent_path();
    full = folder.native() + '/';
  }
  full += QFile::encodeName(text).toStdString();

  // The name part is what follows the last "/"; what comes before it is the folder ("/" when empty).
  const size_t cut = full.rfind('/');
  if (cut == std::string::npos) return result;  // never: the text starts with "/" or has the base's
  const std::string partial = full.substr(cut + 1);
  const fs::path folder = cut == 0 ? fs::path("/") : fs::path(full.substr(0, cut));
  if (!FileFacts::IsFolder(folder)) return result;

  if (partial.empty()) result.push_back(folder);
  const QString partialKey = StringUtil::MatchKey(QFile::decodeName(QByteArray::fromStdString(partial)));
  for (const std::string& name : FolderNames(folder)) {
    fs::path item = folder / name;
    if (!partial.empty()) {
      const bool byName =
          StringUtil::MatchKey(QFile::decodeName(QByteArray::fromStdString(name))).startsWith(partialKey);
      if (!byName && !StringUtil::MatchKey(FileFacts::DisplayName(item)).startsWith(partialKey)) continue;
    }
    result.push_back(std::move(item));
  }
  return result;
}

}  // namespace PathUtil
