#pragma once
// A folder as the browser shows it: a file item whose contents stand at positions 1 .. Count
// (position 0 is always empty), with the selection and focus among them, the key and order of
// the last sort, the loader that lists it, and one-shot listeners told when the contents were
// replaced. The contents are listed on first use.
//
// Threads: one mutex guards the contents array and the small state beside it. Loading, sorting,
// listeners and every call out run with no lock held; new arrays are swapped in whole.
// GetContentsCopy, SetContents and so Sort belong to the main thread.
#include "files/OrvelFile.h"

#include <QString>

#include "core/ServiceSlot.h"

#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class MivoCallback;
class MivoEventQue;
class OFList;
class OrvelFolderLoader;
class Task;

// The file helpers the folder kinds call (the file operations install them): moving items to
// their trash (items -> code; the items that stay are told to the user once), deleting an item with everything below it (item, stop at the
// first failure -> code) and the copy-and-move engine behind a drop (items, target folder,
// copy, rename on clash, show errors -> code). Default: each fails with 1000 and touches
// nothing. Main thread only.
class FolderFileOpsService : public InstallableService<FolderFileOpsService> {
 public:
  using Path = std::filesystem::path;
  virtual ~FolderFileOpsService() = default;
  virtual bool IsAvailable() const { return false; }
  virtual int MoveFilesToTrash(const std::vector<Path>&) { return 1000; }
  virtual int DeleteFolder(const Path&, bool /*stopAtFirstFailure*/) { return 1000; }
  virtual int CopyMove(const std::vector<Path>& /*items*/, const Path& /*target*/, bool /*copy*/, bool /*rename*/,
                       bool /*showErrors*/) {
    return 1000;
  }
};

class OrvelFolder : public OrvelFile {
 public:
  using FileList = std::vector<std::shared_ptr<OrvelFile>>;  // 1-based, slot 0 empty
  static constexpr int kClassId = 1000;

  // Sort keys and orders; 0 means "the folder's own".
  enum SortKeys { kSortDefault = 0, kSortName = 1, kSortExtension = 4, kSortSize = 5, kSortCreated = 7,
                  kSortModified = 8, kSortPath = 9, kSortLabel = 10, kSortRandom = 1000 };
  enum SortOrders { kOrderDefault = 0, kOrderAsc = 1, kOrderDesc = 2 };

  // The file helpers the folder kinds call (FolderFileOpsService; main thread).
  static int CallMoveFilesToTrash(const std::vector<Path>& items);
  static int CallDeleteFolder(const Path& item, bool stopAtFirstFailure);

  // No item and no loader make an empty placeholder. noUpdateOnChange true switches reloading on
  // change off; otherwise a recursive loader does. Use MakeFile.
  explicit OrvelFolder(Path item = {}, std::shared_ptr<OrvelFolderLoader> loader = nullptr,
                       bool noUpdateOnChange = false);
  ~OrvelFolder() override;

  QString FullTypeName() const override { return QStringLiteral("OrvelFolder"); }
  static void RegisterClass();

  // Contents. Count and GetContentsAtNum list the folder first when it is not loaded yet.
  virtual int64_t Count();
  // Null outside 1 .. Count.
  virtual std::shared_ptr<OrvelFile> GetContentsAtNum(int64_t n);
  // Position of this very object, 0 when absent.
  int64_t GetItemNum(const std::shared_ptr<OrvelFile>& item);
  // First position from start whose existing item's file name matches name (both compared in
  // normalisation form D, exactly); 0 when none.
  int64_t GetItemNum(const QString& name, int64_t start);
  // The contents array as it stands (slot 0 empty). Main thread only.
  FileList GetContentsCopy();
  // Replaces the contents; with sort true sorts them with the folder's own key and order.
  // The focused item keeps its focus at its new place (none when it is gone). Raises Changed
  // for subclasses and fires "ContentsChanged". Main thread only; null does nothing.
  void SetContents(std::shared_ptr<FileList> items, bool sort);
  double GetLastLoadTime() const;
  virtual void LoadContents();
  // Lists the folder again in the background, as a change on disk does, when it is there: for a
  // listing taken without answers which have come since. Main thread only.
  void ListAgain();
  bool IsItemLoaded() const;
  bool UpdateOnChange() const { return updateOnChange_; }
  std::shared_ptr<OrvelFolderLoader> Loader() const { return loader_; }

  // Selection and focus.
  virtual std::shared_ptr<OFList> Selection();
  std::vector<int64_t> SelectionIndex();
  virtual void SelectNone();
  virtual void SelectAll();
  void SetSelect(int64_t n, bool selected);
  using OrvelFile::SetSelect;
  // SetSelect(n, true) once the folder is listed: at once when it is, else right after the
  // listing of its first use. For a restored tab, which lists its folder only when shown.
  void SelectWhenListed(int64_t n);
  int64_t GetFocusedNum();
  virtual void RemoveSelection();

  // In-place edits: no event, no sort.
  // An item that now stands at another path of this folder (its file replaced by one under a
  // new name): the listed item of that path, else a new item in old's place, takes old's
  // selection and focus, and old leaves the list. False, changing nothing, when old is not
  // listed. Main thread only.
  bool FollowItem(const std::shared_ptr<OrvelFile>& old, const Path& now);
  virtual void AddItem(const std::shared_ptr<OFList>& list);
  virtual void RemoveItem(int64_t n);
  void PrRemoveContentsAtNum(int64_t n) { RemoveItem(n); }

  // Pictures of the items.
  void ReleaseImg() override;
  void ReleasePreview() override;
  // Items first .. last (clamped to the contents); the folder's own picture stays.
  void ReleaseImg(int64_t first, int64_t last);
  // Folders show no preview of their own.
  using OrvelFile::Preview;
  QImage Preview() { return {}; }

  // Lists the contents at once, unless an UnlistedRestore lives on this thread.
  void InitWithArchive(const QByteArray& archive) override;
  // While one lives on this thread, InitWithArchive leaves the folders it restores unlisted:
  // their contents are listed on first use, like a new folder's. For a reader that replaces
  // the folders it reads, or shows them later (a restored window's tabs).
  class UnlistedRestore {
   public:
    UnlistedRestore();
    ~UnlistedRestore();
    UnlistedRestore(const UnlistedRestore&) = delete;
    UnlistedRestore& operator=(const UnlistedRestore&) = delete;
    static bool Active();
  };

  // Sorts by key and order (0 = the folder's own), dropping items whose file has gone.
  void Sort(int64_t key, int64_t order);
  int64_t SortKey() const;
  int64_t SortOrder() const;
  void SetSortKey(int64_t key);
  void SetSortOrder(int64_t order);
  // The reload task started last; null before the first change.
  std::shared_ptr<Task> Updater() const { return updater_; }

  // One-shot listeners; the folder fires only "ContentsChanged".
  void AddEventListener(std::shared_ptr<MivoCallback> callback, const QString& name);
  std::shared_ptr<MivoCallback> RemoveEventListener(const std::shared_ptr<MivoCallback>& callback,
                                                    const QString& name);

  // Brings the items into this folder by a drop's action (DropChoice): CopyAction copies,
  // any other moves; a copy onto the folder they come from gets free names. The engine's
  // error code. Folder kinds that take items their own way override it.
  virtual int MoveFInto(const std::vector<Path>& items, Qt::DropAction action);
  // The same with the action the keys held now choose (a move, a copy while Ctrl is held).
  int MoveFInto(const std::vector<Path>& items);
  // Whether item's target lies directly in this folder.
  virtual bool IsChild(OrvelFile& item);
  // Whether the folder shows more than the watch of its own folder sees change (the Trash, which
  // shows the other volumes' trashes): a window on it looks at it at every tick.
  virtual bool ChangesOutOfWatch() const { return false; }

 protected:
  void Open() override;     // Event_Open
  void Changed() override;  // Event_Changed: reload in the background, or empty a vanished folder
  // Hooks for subclasses, raised by Open and by every contents replacement.
  virtual void FolderOpen() {}
  virtual void FolderChanged() {}
  // For subclasses that keep their contents elsewhere: no listing first, no event, no sort.
  std::shared_ptr<OrvelFile> ContentsAt(int64_t n) const;  // null outside 1 .. LastIndex
  int64_t LastIndex() const;
  void ReplaceContents(FileList items);  // slot 0 is added when missing
  void NoteLoadTime();                    // the last load time becomes now
  // Whether Sort keeps the items whose file has gone, after the sorted ones in their old order.
  virtual bool SortKeepsMissing() const { return false; }

 private:
  void RemoveAt(int64_t n);
  // Starts the background reload (cancelling the one under way), or empties a vanished folder.
  void Reload();
  // Lists the folder when it is not yet, then makes the selection left for that moment.
  void ListOnFirstUse();

  mutable std::mutex mutex_;  // guards the members below
  FileList contents_{nullptr};
  bool isItemLoaded_ = false;
  // The thread making the first listing, while it runs: another thread's first use waits for
  // its contents instead of taking the empty array before them (a job that lists the folder on
  // a worker while the window lists it on the main thread would see an empty folder).
  std::thread::id firstListing_;
  std::condition_variable firstListed_;
  int64_t selectWhenListed_ = 0;  // a position, 0 for none
  int64_t focusedNum_ = 0;
  int64_t sortKey_ = kSortName;
  int64_t sortOrder_ = kOrderAsc;
  double lastLoadTime_ = 0;

  std::unique_ptr<MivoEventQue> folderEvent_;
  std::shared_ptr<OrvelFolderLoader> loader_;
  std::shared_ptr<Task> updater_;  // the reload started last (main thread only)
  bool updateOnChange_ = true;
  bool missingAtOpen_ = false;
};
