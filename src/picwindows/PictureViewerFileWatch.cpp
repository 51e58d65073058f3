#include "picwindows/PictureViewerFileWatch.h"

#include "picwindows/PictureViewerMng.h"

#include "core/ErrMng.h"
#include "files/OrvelFolderMng.h"
#include "osbridge/AliasMng.h"
#include "osbridge/FileFacts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileSystemWatcher>
#include <QPointer>

#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct WatchState {
  QPointer<QFileSystemWatcher> watcher;
  // The alias string of each watched file, taken as its watch began: it finds the file again
  // once it has left its name.
  std::map<std::string, QByteArray> aliases;
};

WatchState& State() {
  static WatchState state;
  return state;
}

QString PathText(const fs::path& item) { return QFile::decodeName(QByteArray::fromStdString(item.native())); }

// An item that went to a trash ("files" of the home trash or of a volume's .Trash-$uid or
// .Trash/$uid) is gone for its tabs, not moved.
bool InTrash(const fs::path& item) {
  const fs::path files = item.parent_path();
  if (OrvelFolderMng::IsTrash(files)) return true;
  if (files.filename() != "files") return false;
  const fs::path trash = files.parent_path();
  return trash.filename().native().starts_with(".Trash-") || trash.parent_path().filename() == ".Trash";
}

QFileSystemWatcher& Watcher() {
  WatchState& state = State();
  if (!state.watcher) {
    state.watcher = new QFileSystemWatcher(QCoreApplication::instance());  // owned by the application
    QObject::connect(state.watcher, &QFileSystemWatcher::fileChanged, state.watcher, [](const QString& path) {
      ErrMng::Guarded([&path] { PictureViewerFileWatch::Look(fs::path(QFile::encodeName(path).toStdString())); });
    });
  }
  return *state.watcher;
}

}  // namespace

namespace PictureViewerFileWatch {

void Watch() {
  WatchState& state = State();
  const std::vector<fs::path> shown = PictureViewerMng::ShownFiles();
  if (shown.empty() && state.aliases.empty()) return;
  QFileSystemWatcher& watcher = Watcher();
  std::map<std::string, QByteArray> aliases;
  for (const fs::path& item : shown) {
    const auto known = state.aliases.find(item.native());
    if (known != state.aliases.end()) {
      aliases.insert(*known);
      continue;
    }
    // A file that is not there yet (or any more) is taken up when a later redraw finds it.
    if (!FileFacts::Exists(item)) continue;
    // A watch the system refuses (its limit reached) is not asked for again at every redraw:
    // that file then goes unwatched while its tabs show it.
    watcher.addPath(PathText(item));
    aliases.emplace(item.native(), AliasMng::CreateAlias(item));
  }
  for (const auto& [item, alias] : state.aliases)
    if (!aliases.contains(item)) watcher.removePath(PathText(fs::path(item)));
  state.aliases = std::move(aliases);
}

void Look(const fs::path& item) {
  WatchState& state = State();
  const auto known = state.aliases.find(item.native());
  if (known == state.aliases.end()) return;
  const QByteArray alias = known->second;
  // The watch of a file that left its name has ended: the next Watch takes up what the tabs
  // then show. One rewritten in place gets a new watch and alias string.
  state.aliases.erase(known);
  if (state.watcher) state.watcher->removePath(PathText(item));
  if (!FileFacts::Exists(item)) {
    const fs::path found = AliasMng::ResolveAlias(alias, false);
    if (!found.empty() && found != item && FileFacts::Exists(found) && !InTrash(found))
      PictureViewerMng::FollowFile(item, found);
    else
      PictureViewerMng::RedrawViewersShowing(item);
  }
  Watch();
}

}  // namespace PictureViewerFileWatch
