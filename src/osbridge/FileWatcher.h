#pragma once
// The system's watch of items by their bytes (inotify): a name that is not valid UTF-8 is watched
// and reported as it is, where a watch that takes names as text would watch another name. An
// item's content, attributes (labels, comments, permissions), its leaving its name and its
// removal are reported; so is, for a folder, an entry made, removed or renamed in it. Links of
// one file share one watch of the system.
//
// Each item whose file changed is handed to the callback once per batch of the system's events,
// on the main thread from the event loop. A watch the system ended (the item removed) is dropped
// after its last report: Watches then says false and Add takes the item up again.
//
// Main thread only; owned by its Qt parent.
#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

class QSocketNotifier;

class FileWatcher : public QObject {
 public:
  using Changed = std::function<void(const std::filesystem::path& item)>;

  FileWatcher(Changed changed, QObject* parent);
  ~FileWatcher() override;

  // Watches the item from now on (a watch it had is replaced). False when the system refuses
  // (its limit reached, the item gone), and for an item on a volume that may not answer
  // (VolumeFacts), whose changes the system's watch does not see.
  bool Add(const std::filesystem::path& item);
  // Ends the item's watch; nothing when it has none.
  void Remove(const std::filesystem::path& item);
  bool Watches(const std::filesystem::path& item) const;

 private:
  // Hands on every watched name whose file changed.
  void ReadEvents();

  Changed changed_;
  int fd_;
  QSocketNotifier* notifier_ = nullptr;
  std::map<std::string, int> watches_;
  std::map<int, std::set<std::string>> items_;
};
