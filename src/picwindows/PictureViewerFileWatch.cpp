#include "picwindows/PictureViewerFileWatch.h"

#include "picwindows/PictureViewerMng.h"

#include "files/OrvelFolderMng.h"
#include "osbridge/AliasMng.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FileWatcher.h"
#include "osbridge/TrashPlaces.h"
#include "osbridge/VolumeFacts.h"

#include <QCoreApplication>
#include <QPointer>

#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct WatchState {
  QPointer<FileWatcher> watcher;
  // The alias string of each watched file, taken as its watch began: it finds the file again
  // once it has left its name.
  std::map<std::string, QByteArray> aliases;
};

WatchState& State() {
  static WatchState state;
  return state;
}

// An item that went to a trash ("files" of the home trash or of a volume's .Trash-$uid or
// .Trash/$uid) is gone for its tabs, not moved.
bool InTrash(const fs::path& item) {
  const fs::path files = item.parent_path();
  return OrvelFolderMng::IsTrash(files) || (files.filename() == "files" && TrashPlaces::IsTrashFolder(files));
}

FileWatcher& Watcher() {
  WatchState& state = State();
  if (!state.watcher)  // owned by the application
    state.watcher = new FileWatcher([](const fs::path& item) { PictureViewerFileWatch::Look(item); },
                                    QCoreApplication::instance());
  return *state.watcher;
}

}  // namespace

namespace PictureViewerFileWatch {

void Watch() {
  WatchState& state = State();
  const std::vector<fs::path> shown = PictureViewerMng::ShownFiles();
  if (shown.empty() && state.aliases.empty()) return;
  FileWatcher& watcher = Watcher();
  std::map<std::string, QByteArray> aliases;
  for (const fs::path& item : shown) {
    const auto known = state.aliases.find(item.native());
    if (known != state.aliases.end()) {
      aliases.insert(*known);
      continue;
    }
    // A file that is not there yet (or any more) is taken up when a later redraw finds it. One on
    // a volume that may not answer is not watched: the system's watch sees none of what others
    // write there, and taking its alias string would wait on the volume.
    if (!FileFacts::Exists(item) || VolumeFacts::MayNotAnswer(item)) continue;
    // A watch the system refuses (its limit reached) is not asked for again at every redraw:
    // that file then goes unwatched while its tabs show it.
    watcher.Add(item);
    aliases.emplace(item.native(), AliasMng::CreateAlias(item));
  }
  for (const auto& [item, alias] : state.aliases)
    if (!aliases.contains(item)) watcher.Remove(fs::path(item));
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
  if (state.watcher) state.watcher->Remove(item);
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
