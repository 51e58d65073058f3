/*
 * Finds the applications for a file, fills menus with them and starts files with one.
 * AppsForFolderItem is the base of the rest: it takes a look-up's answer and puts the default
 * first. SetAppOpenMenuItem asks it for one file per extension and intersects the lists, while
 * OpenFileWithPrompt offers the first file's list and passes the files the choice can open to
 * OpenWith. Look-up, launcher and chooser can be replaced through file-wide function objects, read
 * at each use without a lock.
 */
#include "fileops/OpenApp.h"

#include "core/DebugStopwatch.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "fileops/DesktopApp.h"
#include "fileops/OpenAppMenuItem.h"
#include "fileops/WinOpenerSelecter.h"
#include "files/FList.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FileUrlList.h"
#include "osbridge/LaunchServices.h"

#include <QFile>
#include <QMenu>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

namespace fs = std::filesystem;

namespace OpenApp {
namespace {

// The roles the look-up is asked for: viewer and editor. The desktop's associations have no
// roles, so every association counts.
constexpr int64_t kViewerAndEditor = 6;

// While one of these is empty, its caller falls back to the desktop's own look-up, launcher or
// dialog.
AppLookup g_lookup;
Launcher g_launcher;
ChooserFunction g_chooser;

// Normalises the text only: "/a/./b/../c" gives "/a/c", but links are not resolved, so two links
// to one entry count as different applications. The error_code overload keeps a failure from
// throwing.
std::string PathKey(const Path& item) {
  std::error_code ec;
  return fs::absolute(item, ec).lexically_normal().native();
}

bool SamePath(const Path& a, const Path& b) { return PathKey(a) == PathKey(b); }

// A URL that yields no path becomes nil, which AppsForFolderItem leaves out of its list.
Path PathOf(const QUrl& url) {
  return FileUrlList::PathOf(url).value_or(Path());
}

Associations DesktopAssociations(const Path& item) {
  const QUrl url = FileUrlList::UrlOf(item);
  Associations answer;
  answer.defaultApp = PathOf(OSLib::LaunchServices::LSGetApplicationForURL(url, kViewerAndEditor));
  for (const QUrl& app : OSLib::LaunchServices::LSCopyApplicationURLsForURL(url, kViewerAndEditor))
    answer.all.push_back(PathOf(app));
  return answer;
}

Associations Lookup(const Path& item) { return g_lookup ? g_lookup(item) : DesktopAssociations(item); }

Path ChooseWithDialog(const std::vector<Path>& apps, QWidget* parent) {
  WinOpenerSelecter dialog(parent);
  const Path chosen = dialog.ShowDialogWithApplications(apps, parent);
  dialog.close();
  return chosen;
}

// One file per name extension (compared without regard to case), the first existing file
// seen with it, in the order the extensions are first seen.
std::vector<Path> Representatives(const std::vector<Path>& files) {
  // A vector rather than a map, because the order of first sight must survive: "a.TXT", "b.txt",
  // "c.png" give "a.TXT" and "c.png".
  std::vector<std::pair<QString, Path>> byExtension;
  for (const Path& file : files) {
    if (!BasicFileInfo::IsFolderItemExist(file)) continue;
    const QString extension = BasicFileInfo::FInfo_GetNameExtension(FileFacts::Name(file)).toCaseFolded();
    const bool seen = std::any_of(byExtension.begin(), byExtension.end(),
                                  [&](const auto& known) { return known.first == extension; });
    if (!seen) byExtension.emplace_back(extension, file);
  }
  std::vector<Path> result;
  for (auto& [extension, file] : byExtension) result.push_back(std::move(file));
  return result;
}

}  // namespace

std::vector<Path> AppsForFolderItem(const Path& item) {
  if (!BasicFileInfo::IsFolderItemExist(item)) return {};
  const Associations answer = Lookup(item);
  // The full list decides: when it is empty, a default named in the same answer is not offered
  // either.
  if (answer.all.empty()) return {};

  std::vector<std::pair<QString, Path>> others;
  for (const Path& app : answer.all) {
    if (app.empty()) continue;
    // Left out here and put in front below, so the default is listed once and takes no part in the
    // sorting.
    if (!answer.defaultApp.empty() && SamePath(app, answer.defaultApp)) continue;
    DebugStopwatch::CheckEnter(QStringLiteral("DispName"));
    QString name = DesktopApp::DisplayName(app);
    DebugStopwatch::CheckExit(QStringLiteral("DispName"));
    others.emplace_back(std::move(name), app);
  }
  // Stable, so applications with the same display name keep the order in which the look-up gave
  // them.
  std::stable_sort(others.begin(), others.end(), [](const auto& a, const auto& b) {
    return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
  });

  std::vector<Path> result;
  if (!answer.defaultApp.empty()) result.push_back(answer.defaultApp);
  for (auto& [name, app] : others) result.push_back(std::move(app));
  return result;
}

bool IsOpenable(const Path& item, const Path& app) {
  if (item.empty() || app.empty()) return false;
  const std::vector<Path> apps = AppsForFolderItem(item);
  return std::any_of(apps.begin(), apps.end(), [&](const Path& known) { return SamePath(known, app); });
}

std::vector<Path> FolderItemArrayAnd(const std::vector<Path>& first, const std::vector<Path>& second) {
  if (first.empty() || second.empty()) return {};
  // Only membership in second matters, so its order is dropped. SetAppOpenMenuItem relies on the
  // result following first.
  std::unordered_set<std::string> keys;
  for (const Path& item : second)
    if (!item.empty()) keys.insert(PathKey(item));
  std::vector<Path> result;
  for (const Path& item : first)
    if (!item.empty() && keys.count(PathKey(item))) result.push_back(item);
  return result;
}

void SetAppOpenMenuItem(QMenu* menu, const std::vector<Path>& files, bool clearFirst) {
  if (!menu) throw NilObjectException(QStringLiteral("OpenApp.SetAppOpenMenuItem: nil menu"));
  if (clearFirst) {
    // The list is fetched anew on each pass because removal shortens it. An entry with another
    // parent is only taken out, since its owner still answers for it.
    while (!menu->actions().isEmpty()) {
      QAction* entry = menu->actions().constFirst();
      menu->removeAction(entry);
      if (entry->parent() == menu) delete entry;
    }
  }
  if (files.empty()) return;

  std::vector<Path> common;
  Path candidateDefault;
  bool firstVisit = true;
  for (const Path& representative : Representatives(files)) {
    const std::vector<Path> apps = AppsForFolderItem(representative);
    if (firstVisit) {
      common = apps;
      if (!common.empty()) candidateDefault = common.front();
      firstVisit = false;
    } else {
      // With [A, B, C] for the first kind and [C, B] for the next, [B, C] remains. A is gone, so B
      // comes first but gets no default mark.
      common = FolderItemArrayAnd(common, apps);
    }
    if (common.empty()) return;
  }
  // Reached with an empty list when none of the files exists, as the loop then never runs; front()
  // below needs an entry.
  if (common.empty()) return;

  // The intersections keep the first kind's order, so its first application is still first
  // exactly when every other kind has it too.
  const bool firstIsDefault = SamePath(common.front(), candidateDefault);
  // One copy of the list serves all entries and does not depend on the caller's vector.
  const auto shared = std::make_shared<const std::vector<Path>>(files);
  for (size_t i = 0; i < common.size(); ++i) {
    menu->addAction(new OpenAppMenuItem(common[i], shared, i == 0 && firstIsDefault, menu));
    // A separator without text: a text would be drawn as a section title under the line.
    if (i == 0 && firstIsDefault && common.size() >= 2) menu->addSeparator();
  }
}

bool OpenFileWithPrompt(const FList& files, QWidget* parent, QString* whyNot) {
  if (files.Count() == 0) return false;
  // Only the first file decides what is offered; the others are checked against the choice
  // afterwards.
  const std::vector<Path> apps = AppsForFolderItem(files.GetFileAtIndex(0));
  const Path chosen = g_chooser ? g_chooser(apps, parent) : ChooseWithDialog(apps, parent);
  if (chosen.empty()) return true;

  // Each file gets a look-up of its own. If the choice opens "a.txt" but not "b.png", only "a.txt"
  // is started and "b.png" is passed over without a message.
  std::vector<Path> openable;
  for (const Path& file : files.GetFiles())
    if (IsOpenable(file, chosen)) openable.push_back(file);
  if (openable.empty()) return true;
  return OpenWith(chosen, openable, whyNot);
}

bool OpenWith(const Path& app, const std::vector<Path>& files, QString* whyNot) {
  QString error;
  const bool started = g_launcher ? g_launcher(app, files, error) : DesktopApp::Launch(app, files, error);
  if (!started) ErrMng::LogError(QStringLiteral("OpenApp"), error);
  // Written only on failure, so after a successful start the caller's string still holds what it
  // held before.
  if (!started && whyNot) *whyNot = error;
  return started;
}

void SetChooserFunction(ChooserFunction chooser) { g_chooser = std::move(chooser); }
void SetAppLookupForTest(AppLookup lookup) { g_lookup = std::move(lookup); }
void SetLauncherForTest(Launcher launcher) { g_launcher = std::move(launcher); }

}  // namespace OpenApp
