#pragma once
// A pickup: a ".pickup" file listing files and folders from anywhere, shown as a folder of
// them. The pickup file is a dictionary file whose integer keys 1 .. N hold the entries as file
// items (their paths); every change made through this class rewrites it at once. Changes made
// through the folder's in-memory operations (AddItem, RemoveItem, RemoveSelection, Sort) are
// written at the next save. A pickup never reloads on changes on disk.
//
// Entries whose file cannot be found (an unplugged drive) stay, also through sorts and saves,
// until the user removes them.
//
// A pickup made without a file (the archive reader), or on a file that does not read as a
// pickup, is not initialised: its pickup operations refuse with a log line, and it never writes.
//
// Main thread only.
#include "files/OrvelFolder.h"
#include "files/PickupRecord.h"

#include <atomic>
#include <memory>

class DictionaryFile;
class ListedPresence;

class OrvelPickUpFolder : public OrvelFolder {
 public:
  static constexpr int kClassId = 1002;

  // Opens the pickup kept in file (a symbolic link stands for its target), creating an empty one
  // when it is missing. An existing file that does not load is left as it is; one that loads is
  // rewritten only when it is stored in an older form. A failed write is logged: the pickup
  // still opens. Use MakeFile.
  explicit OrvelPickUpFolder(Path file = {});
  // Saves the entries, or deletes the pickup file when ShouldDeleteWhenClose.
  ~OrvelPickUpFolder() override;

  QString FullTypeName() const override { return QStringLiteral("OrvelPickUpFolder"); }
  static void RegisterClass();

  // Change check of the pickup file; after the pickup was opened or entries were added, also
  // removes entries naming the same file as an earlier one (each removal saves).
  bool Update() override;
  Path FolderItem() override;
  // The pickup file's name without ".pickup"; marked "[仮保存中]" in the working pickups folder.
  QString DisplayName() override;
  // The pickup file's path.
  QByteArray Archive() override;
  // Opens the pickup file at the archived path; a path naming no pickup leaves it not
  // initialised (logged). Never throws.
  void InitWithArchive(const QByteArray& archive) override;
  // Null outside 1 .. the last position; never lists first. The entry resolves alias files.
  std::shared_ptr<OrvelFile> GetContentsAtNum(int64_t n) override;
  // In memory only, with a warning in the log: registering is MoveFInto's.
  void AddItem(const std::shared_ptr<OFList>& list) override;
  // The entries of the pickup file's dictionary, by ascending positive integer key.
  void LoadContents() override;
  // Registers the existing items and saves: 0 done, 2 for no items, 1000 when not initialised.
  // Whatever the drop's action: the items stay where they are.
  using OrvelFolder::MoveFInto;
  int MoveFInto(const std::vector<Path>& items, Qt::DropAction action) override;

  // Removes the entry at position n (1 .. Count) and saves.
  void RemoveFromPickupByNum(int64_t n);
  // Removes every selected entry, saving after each and once more at the end.
  void RemoveSelectionFromPickup();
  // Writes the entries to the pickup file as keys 1 .. Count. A failed write is logged and
  // the entries stay in memory; it never throws for it.
  void SavePickup();

  bool IsInited() const { return isInited_.load(); }
  bool IsPickupChanged() const { return isPickupChanged_; }
  bool ShouldDeleteWhenClose() const { return shouldDeleteWhenClose_; }
  void SetShouldDeleteWhenClose(bool on) { shouldDeleteWhenClose_ = on; }
  // The pickup file and its dictionary; null while not initialised.
  DictionaryFile* PickUpFile() const { return pickUpFile_.get(); }

 protected:
  void FolderOpen() override;  // the folder's Open: check for duplicates
  bool SortKeepsMissing() const override { return true; }

 private:
  // The steps of SavePickup: each entry with where its file is; the records the last save left
  // (clearing a dictionary that is not keys 1 .. N); the new records into the dictionary.
  std::vector<PickupRecord::Saving> EntriesToSave();
  static std::vector<std::shared_ptr<PickupRecord>> PreviousRecords(Dictionary& dic);
  static void WriteRecords(Dictionary& dic, std::vector<std::shared_ptr<PickupRecord>> records);

  std::unique_ptr<DictionaryFile> pickUpFile_;
  std::unique_ptr<ListedPresence> presence_;  // which entries are where they were saved
  bool shouldDeleteWhenClose_ = false;
  bool isPickupChanged_ = false;
  std::atomic<bool> isInited_{false};  // FolderItem is also asked from workers
};
