#include "files/OrvelPickUpFolder.h"

#include "core/ClassRegistry.h"
#include "core/DictionaryFile.h"
#include "core/ErrMng.h"
#include "core/LogMng.h"
#include "core/TextFileIO.h"
#include "files/ListedPresence.h"
#include "files/OFList.h"
#include "files/PickupRecord.h"
#include "files/PathIdentity.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/NSWorkSpace.h"
#include "osbridge/VolumeFacts.h"

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const QString kPickupSender = QStringLiteral("OrvelPickUpFolder");
// Refusals before initialisation go under this spelling.
const QString kRefusalSender = QStringLiteral("OrvelPickupFolder");

void Refuse(const QString& message) { ErrMng::LogError(kRefusalSender, message); }

// A symbolic link stands for its target, followed through a chain of links. Empty for a loop.
fs::path PickupTarget(const fs::path& file) {
  fs::path current = file;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (current.empty() || !fs::is_symlink(current, ec)) return current;
    const fs::path next = fs::read_symlink(current, ec);
    if (ec) return {};
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return {};
}

// An existing file that is no empty regular file: one that must load as a pickup before the
// pickup may write over it.
bool HoldsSomething(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return FileFacts::Exists(file);  // a dangling link is created
  return !S_ISREG(st.st_mode) || st.st_size > 0;
}

// The dictionary file on file, loaded; null when the file does not read as a pickup.
std::unique_ptr<DictionaryFile> LoadPickupFile(const fs::path& file) {
  auto pickup = std::make_unique<DictionaryFile>(fs::path());
  pickup->SetFile(file);
  bool failed = true;
  try {
    failed = pickup->Load();
  } catch (const std::exception&) {
    failed = true;  // a damaged body: set aside by the dictionary file, the original stays
  }
  return failed ? nullptr : std::move(pickup);
}

// The record at position k, if it is one this class made. A value that is no object (a number
// in a damaged file) is no record: the save writes a record in its place.
std::shared_ptr<PickupRecord> RecordAt(const Dictionary& dic, int64_t k) {
  const Variant& stored = dic.ValueRef(k);
  if (!stored.IsObject()) return nullptr;
  std::shared_ptr<Object> value = stored.ToObject();
  if (!value || typeid(*value) != typeid(PickupRecord)) return nullptr;
  return std::static_pointer_cast<PickupRecord>(std::move(value));
}

// How many positions from the first hold the keys 1, 2, 3 ... in turn.
int64_t NumberedPositions(const Dictionary& dic) {
  int64_t k = 0;
  for (; k < dic.Count(); ++k) {
    const Variant& key = dic.KeyRef(k);
    const bool integral = key.Kind() == VarKind::Int32 || key.Kind() == VarKind::Int64;
    if (!integral || key.ToInt64() != k + 1) break;
  }
  return k;
}

}  // namespace

OrvelPickUpFolder::OrvelPickUpFolder(Path file)
    : OrvelFolder(PickupTarget(file), nullptr, true), presence_(std::make_unique<ListedPresence>()) {
  LogMng::AddToLog(kPickupSender, QStringLiteral("初期化開始"));
  if (file.empty()) return;  // the archive reader: InitWithArchive follows
  const Path target = PickupTarget(file);
  std::unique_ptr<DictionaryFile> pickup = target.empty() ? nullptr : LoadPickupFile(target);
  bool isNew = false;
  if (!pickup) {
    if (!target.empty() && !HoldsSomething(target)) {
      pickup = std::make_unique<DictionaryFile>(Path());
      pickup->SetFile(target);
      isNew = true;
    } else {
      // Someone else's file, or a damaged pickup: never written over.
      ErrMng::LogError(kPickupSender, QStringLiteral("初期化失敗: F=") + TextFileIO::PathText(file));
      return;
    }
  }
  pickUpFile_ = std::move(pickup);
  isInited_ = true;
  // A new pickup exists on disk from here on; one stored in an older form is rewritten in the
  // current one. Opening does not depend on that write: a failure is logged and the pickup
  // works from memory.
  try {
    if (isNew || !pickUpFile_->HoldsCurrentForm()) pickUpFile_->Save();
  } catch (const std::exception& e) {
    ErrMng::LogError(kPickupSender, e);
  }
}

OrvelPickUpFolder::~OrvelPickUpFolder() {
  try {
    if (!shouldDeleteWhenClose_) {
      SavePickup();
    } else if (pickUpFile_) {
      pickUpFile_->Delete();
    }
  } catch (const std::exception& e) {
    ErrMng::LogError(kPickupSender, e);
  }
}

void OrvelPickUpFolder::RegisterClass() {
  ClassRegistry::RegisterIdentifiedClass(
      kClassId, QStringLiteral("OrvelPickUpFolder"),
      [] { return std::shared_ptr<Object>(MakeFile<OrvelPickUpFolder>()); },
      [](const Object& o) { return dynamic_cast<const OrvelPickUpFolder*>(&o) != nullptr; });
}

void OrvelPickUpFolder::FolderOpen() {
  isPickupChanged_ = true;
  Update();
  LogMng::AddToLog(kPickupSender, QStringLiteral("初期化完了"));
}

OrvelFile::Path OrvelPickUpFolder::FolderItem() {
  if (!isInited_) {
    Refuse(QStringLiteral("未初期化状態でのFolderItemメソッドは受け付けられません"));
    return {};
  }
  return OrvelFolder::FolderItem();
}

QString OrvelPickUpFolder::DisplayName() {
  if (!isInited_) {
    Refuse(QStringLiteral("未初期化状態でのDisplayNameは受け付けられません"));
    return {};
  }
  QString name = OrvelFolder::DisplayName();
  // Linux shows every extension, so a pickup drops its own here.
  const QString extension = QStringLiteral(".pickup");
  if (name.size() > extension.size() && name.endsWith(extension, Qt::CaseInsensitive))
    name.chop(extension.size());
  const Path file = FolderItem();
  const Path pickups = SpFolders::Pickups();
  if (file.empty() || !file.has_parent_path() || pickups.empty()) return name;
  if (PathIdentity::Same(file.parent_path(), pickups)) return name + QStringLiteral("[") + MC::PreSaved() + QStringLiteral("]");
  return name;
}

QByteArray OrvelPickUpFolder::Archive() {
  if (!isInited_) {
    Refuse(QStringLiteral("未初期化状態でのArchiveは受け付けられません"));
    return {};
  }
  return OrvelFolder::Archive();
}

void OrvelPickUpFolder::InitWithArchive(const QByteArray& archive) {
  // A damaged pickup must not stop the restore of the archive around it.
  try {
    const Path file = archive.isEmpty() ? Path() : Path(archive.toStdString());
    std::unique_ptr<DictionaryFile> pickup =
        !file.empty() && FileFacts::Exists(file) ? LoadPickupFile(file) : nullptr;
    if (!pickup) {
      ErrMng::LogError(kPickupSender, QStringLiteral("InitWithArchive:err: cannot open pickup: F=") + TextFileIO::PathText(file));
      return;
    }
    pickUpFile_ = std::move(pickup);
    isInited_ = true;
    OrvelFolder::InitWithArchive(archive);
    // Its contents are the pickup file's records, not a listing: read now in any case, as the
    // pickup's GetContentsAtNum never lists on first use.
    if (!IsItemLoaded()) LoadContents();
  } catch (const std::exception& e) {
    ErrMng::LogError(kPickupSender, e);
  }
}

std::shared_ptr<OrvelFile> OrvelPickUpFolder::GetContentsAtNum(int64_t n) {
  if (!isInited_) {
    Refuse(QStringLiteral("未初期化状態でのGetContentsメソッドは受け付けられません"));
    return nullptr;
  }
  std::shared_ptr<OrvelFile> entry = ContentsAt(n);
  if (entry) entry->SetShouldResolveAlias(true);  // a registered alias file shows its target
  return entry;
}

void OrvelPickUpFolder::AddItem(const std::shared_ptr<OFList>& list) {
  if (!isInited_) {
    Refuse(QStringLiteral("未初期化状態でのAddItemは受け付けられません"));
    return;
  }
  OrvelFolder::AddItem(list);
  ErrMng::LogError(kRefusalSender,
                   QStringLiteral("メソッドAddItemはOrvelFolderに仮想的にファイルを追加する際に使用されます。"
                                  "Pickupへの登録にはMoveFIntoを使用して下さい"));
}

void OrvelPickUpFolder::LoadContents() {
  const std::shared_ptr<Dictionary> dic = pickUpFile_ ? pickUpFile_->GetDictionary() : nullptr;
  // Lists nothing (the pickup file is no folder); marks the folder loaded and logs the load.
  OrvelFolder::LoadContents();
  // Every positive integer key, in ascending order: a gap in the keys loses nothing.
  std::vector<std::pair<int64_t, Variant>> keyed;
  for (int64_t i = 0; dic && i < dic->Count(); ++i) {
    const Variant key = dic->Key(i);
    if (key.Kind() != VarKind::Int32 && key.Kind() != VarKind::Int64) continue;
    if (key.ToInt64() > 0) keyed.emplace_back(key.ToInt64(), dic->ValueAt(i));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  FileList entries{nullptr};
  for (const auto& [key, value] : keyed) {
    if (!value.IsObject()) continue;
    std::shared_ptr<OrvelFile> entry = value.ToObjectAs<OrvelFile>();
    if (auto record = std::dynamic_pointer_cast<PickupRecord>(entry)) entry = record->Entry();
    if (entry) entries.push_back(std::move(entry));
  }
  ReplaceContents(std::move(entries));
}

void OrvelPickUpFolder::SavePickup() {
  if (!isInited_ || !IsItemLoaded()) {
    ErrMng::LogError(kPickupSender, QStringLiteral("SavePickup:skip: PickupFoler is not inited or loaded."));
    return;
  }
  if (!pickUpFile_) {
    ErrMng::LogError(kPickupSender, QStringLiteral("SavePickup:err: PickupFile is Nil."));
    return;
  }
  const std::shared_ptr<Dictionary> dic = pickUpFile_->GetDictionary();
  WriteRecords(*dic, PickupRecord::ForEntries(EntriesToSave(), PreviousRecords(*dic)));
  // The pickup file may have been moved since it was opened. When it cannot be found any more,
  // the entries go where it was rather than nowhere.
  if (const Path file = OrvelFile::TrueFolderItem(); !file.empty()) pickUpFile_->SetFile(file);
  try {
    pickUpFile_->Save();  // logs a file it cannot open
  } catch (const std::exception& e) {
    // A write that failed half-way (a full disk) left the old file; the entries stay in memory
    // and the next save writes them.
    ErrMng::LogError(kPickupSender, e);
    return;
  }
  NoteLoadTime();
  CocoaLibMod::NSWorkSpace::sharedWorkspace()->noteFileSystemChanged(FolderItem());
  Update();
}

std::vector<PickupRecord::Saving> OrvelPickUpFolder::EntriesToSave() {
  // The contents in one go, without the empty slot 0; each entry resolves alias files, as one
  // asked for by position does.
  FileList contents = GetContentsCopy();
  std::erase(contents, nullptr);
  std::vector<std::string> stored;
  stored.reserve(contents.size());
  for (const std::shared_ptr<OrvelFile>& entry : contents) {
    entry->SetShouldResolveAlias(true);
    stored.push_back(entry->StoredTargetText());
  }
  // An entry whose file is where it was saved stays; the others follow a moved file to its new
  // place, or keep their path while it cannot be found.
  const std::vector<bool> inPlace = presence_->Present(stored);
  std::vector<PickupRecord::Saving> entries(contents.size());
  for (size_t i = 0; i < contents.size(); ++i) {
    PickupRecord::Saving& saving = entries[i];
    saving.inPlace = inPlace[i];
    if (!saving.inPlace) saving.found = contents[i]->TrueFolderItem().native();
    saving.entry = std::move(contents[i]);
    saving.stored = std::move(stored[i]);
  }
  return entries;
}

std::vector<std::shared_ptr<PickupRecord>> OrvelPickUpFolder::PreviousRecords(Dictionary& dic) {
  // Only a dictionary of keys 1 .. N is changed in place; anything else (other keys, another
  // order) is cleared.
  if (NumberedPositions(dic) != dic.Count()) dic.Clear();
  std::vector<std::shared_ptr<PickupRecord>> previous(size_t(dic.Count()));
  for (int64_t k = 0; k < dic.Count(); ++k) previous[size_t(k)] = RecordAt(dic, k);
  return previous;
}

void OrvelPickUpFolder::WriteRecords(Dictionary& dic, std::vector<std::shared_ptr<PickupRecord>> records) {
  // Keys 1 .. N in order; a position that keeps its record is not touched.
  for (size_t i = 0; i < records.size(); ++i) {
    const int64_t position = int64_t(i);
    if (position >= dic.Count())
      dic.SetValue(Variant(position + 1), Variant(std::move(records[i])));
    else if (RecordAt(dic, position) != records[i])
      dic.SetValueAt(position, Variant(std::move(records[i])));
  }
  while (dic.Count() > int64_t(records.size())) dic.Remove(dic.Key(dic.Count() - 1));
}

int OrvelPickUpFolder::MoveFInto(const std::vector<Path>& items, Qt::DropAction) {
  if (!isInited_) {
    Refuse(QStringLiteral("未初期化状態でのMoveFIntoメソッドは受け付けられません"));
    return 1000;
  }
  if (items.empty()) return 2;
  auto added = std::make_shared<OFList>();
  for (const Path& item : items) {
    if (!BasicFileInfo::IsFolderItemExist(item)) continue;
    std::shared_ptr<OrvelFile> entry = MakeFile<OrvelFile>(item);
    entry->CreateAlias();
    added->AddFile(std::move(entry));
  }
  OrvelFolder::AddItem(added);
  isPickupChanged_ = true;
  SavePickup();  // ends with Update, which drops entries now registered twice
  return 0;
}

void OrvelPickUpFolder::RemoveFromPickupByNum(int64_t n) {
  if (!isInited_) {
    Refuse(QStringLiteral("未初期化状態でのRemoveFromメソッドは受け付けられません"));
    return;
  }
  const int64_t last = LastIndex();
  const QString failure = QStringLiteral("Error on RemoveFromPickupByNum : Num=") + QString::number(n) +
                          QStringLiteral(" , LastIndex=") + QString::number(last);
  if (n < 1 || n > last) {
    ErrMng::LogError(kPickupSender, failure);
    return;
  }
  try {
    RemoveItem(n);
    SavePickup();
  } catch (const std::exception& e) {
    ErrMng::LogError(kPickupSender, failure + QStringLiteral(": ") + ErrMng::ExceptionText(e));
  }
}

void OrvelPickUpFolder::RemoveSelectionFromPickup() {
  if (!isInited_) {
    Refuse(QStringLiteral("未初期化状態でのRemoveSelectionメソッドは受け付けられません"));
    return;
  }
  const int64_t count = Count();
  for (int64_t n = count; n >= 1; --n) {
    std::shared_ptr<OrvelFile> entry = GetContentsAtNum(n);
    if (entry && entry->IsSelected()) RemoveFromPickupByNum(n);
  }
  SavePickup();
}

bool OrvelPickUpFolder::Update() {
  const bool changed = OrvelFile::Update();
  if (!isInited_) {
    Refuse(QStringLiteral("未初期化状態でのUpdateメソッドは受け付けられません"));
    return false;
  }
  if (!isPickupChanged_) return changed;
  isPickupChanged_ = false;
  // Of several entries for one file the first stays. Paths compare exactly: "a.jpg" and "A.jpg"
  // are two files here. Entries whose file cannot be found are left alone, and so are those on a
  // volume that has not answered yet (the main thread asks it through its own thread).
  std::set<std::string> seenPaths;
  std::set<std::pair<dev_t, ino_t>> seenItems;
  std::vector<int64_t> duplicates;
  const int64_t count = Count();
  for (int64_t k = 1; k <= count; ++k) {
    std::shared_ptr<OrvelFile> entry = GetContentsAtNum(k);
    if (!entry) continue;
    const Path item = entry->FolderItem();
    const std::optional<VolumeFacts::Facts> st = item.empty() ? std::nullopt : VolumeFacts::Stat(item);
    if (!st || !st->exists) continue;
    std::error_code ec;
    const std::string path = fs::absolute(item, ec).lexically_normal().native();
    const bool seen = seenPaths.count(path) > 0 || seenItems.count({st->device, st->inode}) > 0;
    if (seen) {
      duplicates.push_back(k);
    } else {
      seenPaths.insert(path);
      seenItems.insert({st->device, st->inode});
    }
  }
  for (auto it = duplicates.rbegin(); it != duplicates.rend(); ++it) RemoveFromPickupByNum(*it);
  return true;
}
