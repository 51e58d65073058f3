/*
 * Finds the theme folders on disk, switches the style store to one of them and remembers the
 * choice. InitOrvelThemeMng runs in a fixed order: LoadThemeFolder fills the list, the remembered
 * or default theme is applied, and then the desktop's appearance may swap it. The list and the
 * current index are static state without a lock. Indexes are positions in that list and can shift
 * when folders come or go, which is why the preference stores a name.
 */
#include "themes/OrvelThemeMng.h"

#include "core/StringUtil.h"

#include "core/AppPref.h"
#include "core/DamagedFile.h"
#include "core/ErrMng.h"
#include "core/PlanePrefs.h"
#include "core/TextFileIO.h"
#include "files/SpFolders.h"
#include "osbridge/SystemAppearance.h"
#include "themes/MITheme.h"
#include "themes/OrvelStyleMng.h"
#include "themes/ThemeAppHooks.h"

#include <QFile>

#include <algorithm>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace OrvelThemeMng {

namespace {

const QString kSender = QStringLiteral("OrvelThemeMng");
const QString kPrefKey = QStringLiteral("OrvelThemeMng:ThemeName");
const QString kDefault = QStringLiteral("default");
const QString kDarkMode = QStringLiteral("DarkMode");
constexpr int64_t kMaxStyleCompVersion = 100;

// The index is 0 even before a theme is applied, so it may name a theme that is not in use; with
// an empty list the lookups answer an empty path or name for it.
struct State {
  std::vector<fs::path> ThemeFiles;
  int64_t CrThemeFileIndex = 0;
};

State& S() {
  static State state;
  return state;
}

// The root's entries sorted by their names' bytes: directory order is arbitrary on Linux.
std::vector<fs::path> SortedEntries(const fs::path& root) {
  std::vector<fs::path> entries;
  std::error_code error;
  // The error_code forms do not throw: a missing or unreadable root ends the loop, leaving the
  // entries read so far.
  for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  std::sort(entries.begin(), entries.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
  return entries;
}

// A style file that does not read whole (emptied, cut short, overwritten) is kept aside; the
// theme's shipped file, when there is one, takes its place. Whether the file reads whole now.
bool Mended(const fs::path& file) {
  ErrMng::LogError(kSender, DamagedFile::SetAside(file));
  const fs::path shipped = SpFolders::ShippedTheme();
  // For a theme folder "default" this is "default/style.ppref" under the shipped themes. A theme
  // without such a file cannot be restored and stays off the list.
  const fs::path original = shipped.empty() ? fs::path() : shipped / file.parent_path().filename() / file.filename();
  const std::optional<QByteArray> bytes = original.empty() ? std::nullopt : TextFileIO::ReadAll(original);
  if (!bytes) return false;
  QString whyNot;
  if (!TextFileIO::WriteAtomic(file, *bytes, &whyNot)) {
    ErrMng::LogError(kSender, QStringLiteral("cannot restore ") + TextFileIO::PathText(file) + QStringLiteral(": ") + whyNot);
    return false;
  }
  // Read again from disk, because the shipped copy may itself not read whole.
  return PlanePrefs(file).ReadWhole;
}

bool Accepted(const fs::path& file) {
  if (!PlanePrefs(file).ReadWhole && !Mended(file)) return false;
  // Parsed afresh because Mended may just have replaced the file on disk.
  const PlanePrefs document(file);
  return StringUtil::Equals(document.Name, QStringLiteral("Class:OrvelStyle")) && document.CompVersion <= kMaxStyleCompVersion;
}

}  // namespace

// Adds to whatever the list already holds, so a second run without ResetForTesting in between
// would list the themes twice.
void LoadThemeFolder() {
  const fs::path root = SpFolders::Theme();
  if (root.empty()) return;
  for (const fs::path& entry : SortedEntries(root)) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(entry, error))) continue;  // a link to a folder is no theme
    const fs::path file = entry / "style.ppref";
    if (!fs::exists(file, error)) continue;
    if (Accepted(file)) S().ThemeFiles.push_back(file);
  }
}

int64_t GetThemeCount() { return static_cast<int64_t>(S().ThemeFiles.size()); }

fs::path GetThemeFileAtIndex(int64_t index) {
  if (index < 0 || index >= GetThemeCount()) return {};
  return S().ThemeFiles[static_cast<size_t>(index)];
}

QString GetThemeNameAtIndex(int64_t index) {
  const fs::path file = GetThemeFileAtIndex(index);
  if (file.empty()) return {};
  return QFile::decodeName(file.parent_path().filename().c_str());
}

int64_t GetThemeIndexForName(const QString& name) {
  for (int64_t i = 0; i < GetThemeCount(); ++i) {
    if (StringUtil::Equals(GetThemeNameAtIndex(i), name)) return i;
  }
  return -1;
}

int64_t GetCrThemeIndex() { return S().CrThemeFileIndex; }

int64_t SetTheme(int64_t index) {
  if (index < 0 || index >= GetThemeCount()) return kNotFound;
  const fs::path file = GetThemeFileAtIndex(index);
  std::error_code error;
  // The file may have gone since the list was built.
  if (file.empty() || !fs::exists(file, error)) return kNotFound;
  // The index and the preference change only after the store has accepted the document, so a
  // refusal or an exception leaves both at the earlier theme.
  if (!OrvelStyleMng::LoadStyle(file)) return kInvalid;
  S().CrThemeFileIndex = index;
  AppPref::AppPref_SetPref(kPrefKey, GetThemeNameAtIndex(index));
  return kApplied;
}

void OnOSAppearanceChanged() {
  const QString current = GetThemeNameAtIndex(GetCrThemeIndex());
  // -1 is none of SetTheme's result codes, so nothing is repainted when no swap was tried.
  int64_t result = -1;
  if (StringUtil::Equals(current, kDefault) && SystemAppearance::IsDark()) {
    // Without a "DarkMode" theme the index is -1, SetTheme answers kNotFound and "default" stays.
    result = SetTheme(GetThemeIndexForName(kDarkMode));
  } else if (StringUtil::Equals(current, kDarkMode) && !SystemAppearance::IsDark()) {
    result = SetTheme(GetThemeIndexForName(kDefault));
  }
  if (result == kApplied) App::RefreshAll();
}

void InitOrvelThemeMng() {
  LoadThemeFolder();
  const QString remembered = AppPref::AppPref_GetPref(kPrefKey);
  // A remembered name that is no longer listed gives -1 and so leads to "default", just as an
  // empty preference does.
  const int64_t index = remembered.isEmpty() ? -1 : GetThemeIndexForName(remembered);
  if (index >= 0) {
    SetTheme(index);  // a remembered theme that fails stays failed: no other is tried
  } else if (const int64_t fallback = GetThemeIndexForName(kDefault); fallback != -1) {
    SetTheme(fallback);
  }
  // Needs a theme applied first, as it compares the current name. A remembered "default" on a dark
  // desktop becomes "DarkMode" here, and SetTheme stores that name.
  OnOSAppearanceChanged();
  // Comes last so that the menu item is filled after the final theme is settled.
  if (MITheme* item = App::ViewTheme()) item->Update();
}

void ResetForTesting() { S() = State{}; }

}  // namespace OrvelThemeMng
