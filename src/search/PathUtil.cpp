#include "search/PathUtil.h"

#include "core/StringUtil.h"
#include "osbridge/FileFacts.h"

#include <QFile>

#include <algorithm>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace PathUtil {
namespace {

bool IsFolder(const fs::path& item) {
  std::error_code ec;
  return fs::is_directory(item, ec);  // follows a link: a link to a folder is browsed as one
}

}  // namespace

std::vector<fs::path> SearchRelativePath(const fs::path& base, const QString& text) {
  std::vector<fs::path> result;
  std::string full;
  if (!text.startsWith(QLatin1Char('/'))) {
    if (base.empty()) return result;
    const fs::path folder = IsFolder(base) ? base : base.parent_path();
    full = folder.native() + '/';
  }
  full += QFile::encodeName(text).toStdString();

  // The name part is what follows the last "/"; what comes before it is the folder ("/" when empty).
  const size_t cut = full.rfind('/');
  if (cut == std::string::npos) return result;  // never: the text starts with "/" or has the base's
  const std::string partial = full.substr(cut + 1);
  const fs::path folder = cut == 0 ? fs::path("/") : fs::path(full.substr(0, cut));
  if (!IsFolder(folder)) return result;

  if (partial.empty()) result.push_back(folder);
  const QString partialKey = StringUtil::MatchKey(QFile::decodeName(QByteArray::fromStdString(partial)));
  const std::vector<std::string> hidden = FileFacts::HiddenNames(folder);

  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().native();
    // Dotted and ".hidden"-listed names are invisible, even when the typed part starts with ".".
    if (name.empty() || name.front() == '.') continue;
    if (std::find(hidden.begin(), hidden.end(), name) != hidden.end()) continue;
    if (!IsFolder(it->path())) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());

  for (const std::string& name : names) {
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
