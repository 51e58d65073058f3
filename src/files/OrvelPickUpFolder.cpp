#include "files/OrvelPickUpFolder.h"

#include "core/ClassRegistry.h"
#include "core/DictionaryFile.h"
#include "core/ErrMng.h"
#include "core/LogMng.h"
#include "core/TextFileIO.h"
#include "files/ListedPresence.h"
#include "files/OFList.h"
#include "files/PathIdentity.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/NSWorkSpace.h"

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

// One entry as the pickup file records it: the entry's path, fixed when the save began. A file
// item archives a target that is gone as "", so the path is kept here instead; an unplugged
// drive must not empty a pickup. The dictionary in memory keeps the live entry. Never changed
// once made, so a later save may use it again.
class EntryRecord final : public OrvelFile {
 public:
  EntryRecord(std::shared_ptr<OrvelFile> entry, const std::string& path)
      : entry_(std::move(entry)), path_(QByteArray::fromStdString(path)) {}
  QByteArray Archive() override { return path_; }
  const std::shared_ptr<OrvelFile>& Entry() const { return entry_; }
  bool HasPath(const std::string& path) const {
    return std::string_view(path_.constData(), size_t(path_.size())) == path;
  }

 private:
  std::shared_ptr<OrvelFile> entry_;
  QByteArray path_;
};

// The record at position k, if it is one this class made.
std::shared_ptr<EntryRecord> RecordAt(const Dictionary& dic, int64_t k) {
  std::shared_ptr<Object> value = dic.ValueRef(k).ToObject();
  if (!value || typeid(*value) != typeid(EntryRecord)) return nullptr;
  return std::static_pointer_cast<EntryRecord>(std::move(value));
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
  if (!pickup) {
    if (!target.empty() && !HoldsSomething(target)) {
      pickup = std::make_unique<DictionaryFile>(Path());  // a new pickup
      pickup->SetFile(target);
    } else {
      // Someone else's file, or a damaged pickup: never written over.
      ErrMng::LogError(kPickupSender, QStringLiteral("初期化失敗: F=") + TextFileIO::PathText(file));
      return;
    }
  }
  pickUpFile_ = std::move(pickup);
  // A new pickup exists on disk from here on; an old one is rewritten in the current form.
  pickUpFile_->Save();
  isInited_ = true;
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
    if (auto record = std::dynamic_pointer_cast<EntryRecord>(entry)) entry = record->Entry();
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
  // The contents in one go, without the empty slot 0; each entry resolves alias files, as one
  // asked for by position does.
  FileList entries = GetContentsCopy();
  std::erase(entries, nullptr);
  std::vector<std::string> stored;
  stored.reserve(entries.size());
  for (const std::shared_ptr<OrvelFile>& entry : entries) {
    entry->SetShouldResolveAlias(true);
    stored.push_back(entry->StoredTargetText());
  }
  // An entry whose file is where it was saved stays; the others follow a moved file to its new
  // place, or keep their path while it cannot be found.
  const std::vector<bool> inPlace = presence_->Present(stored);

  // The dictionary becomes keys 1 .. N holding the entries in order. What the last save left
  // is changed in place, and its records are used again where they name the same entry and
  // path: a save after one removal then makes no new records. Anything else in the dictionary
  // (other keys, another order) is cleared first.
  const std::shared_ptr<Dictionary> dic = pickUpFile_->GetDictionary();
  if (NumberedPositions(*dic) != dic->Count()) dic->Clear();
  const int64_t previous = dic->Count();
  constexpr int64_t kLookAhead = 8;  // old positions searched for an entry's record
  int64_t next = 0;                   // the old position following the last record used again
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string found;
    if (!inPlace[i])
      if (const Path item = entries[i]->TrueFolderItem(); !item.empty()) found = item.native();
    const std::string& path = found.empty() ? stored[i] : found;
    std::shared_ptr<EntryRecord> record;
    for (int64_t k = next; k < std::min(previous, next + kLookAhead); ++k) {
      std::shared_ptr<EntryRecord> old = RecordAt(*dic, k);
      if (old && old->Entry() == entries[i]) {
        if (old->HasPath(path)) record = std::move(old);
        next = k + 1;
        break;
      }
    }
    if (!record) record = std::make_shared<EntryRecord>(entries[i], path);
    const int64_t position = int64_t(i);
    if (position >= dic->Count())
      dic->SetValue(Variant(position + 1), Variant(std::move(record)));
    else if (RecordAt(*dic, position) != record)
      dic->SetValueAt(position, Variant(std::move(record)));
  }
  while (dic->Count() > int64_t(entries.size())) dic->Remove(dic->Key(dic->Count() - 1));
  // The pickup file may have been moved since it was opened. When it cannot be found any more,
  // the entries go where it was rather than nowhere.
  if (const Path file = OrvelFile::TrueFolderItem(); !file.empty()) pickUpFile_->SetFile(file);
  pickUpFile_->Save();  // logs its own failures; the entries in memory stay
  NoteLoadTime();
  CocoaLibMod::NSWorkSpace::sharedWorkspace()->noteFileSystemChanged(FolderItem());
  Update();
}

int OrvelPickUpFolder::MoveFInto(const std::vector<Path>& items) {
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
  } catch (const std::exception&) {
    ErrMng::LogError(kPickupSender, failure);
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
  // are two files here. Entries whose file cannot be found are left alone.
  std::set<std::string> seenPaths;
  std::set<std::pair<dev_t, ino_t>> seenItems;
  std::vector<int64_t> duplicates;
  const int64_t count = Count();
  for (int64_t k = 1; k <= count; ++k) {
    std::shared_ptr<OrvelFile> entry = GetContentsAtNum(k);
    if (!entry) continue;
    const Path item = entry->FolderItem();
    struct stat st {};
    if (item.empty() || ::stat(item.c_str(), &st) != 0) continue;
    std::error_code ec;
    const std::string path = fs::absolute(item, ec).lexically_normal().native();
    const bool seen = seenPaths.count(path) > 0 || seenItems.count({st.st_dev, st.st_ino}) > 0;
    if (seen) {
      duplicates.push_back(k);
    } else {
      seenPaths.insert(path);
      seenItems.insert({st.st_dev, st.st_ino});
    }
  }
  for (auto it = duplicates.rbegin(); it != duplicates.rend(); ++it) RemoveFromPickupByNum(*it);
  return true;
}
