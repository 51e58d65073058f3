#include "files/OrvelFolder.h"

#include "core/ClassRegistry.h"
#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/InputState.h"
#include "core/LogMng.h"
#include "core/MainThread.h"
#include "core/MivoEventQue.h"
#include "core/ObjectSort.h"
#include "core/StringUtil.h"
#include "files/FileTypeMng.h"
#include "files/OFList.h"
#include "files/OrvelFolderLoader.h"
#include "files/TReloadOrvelFolder.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "tasks/TaskMng.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <random>
#include <type_traits>
#include <typeinfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QString kSender = QStringLiteral("OrvelFolder");
const QString kSortSender = QStringLiteral("OrvelFolder.Sort");

std::mutex handlerMutex;
OrvelFolder::CopyMoveHandler& CopyMoveSlot() {
  static OrvelFolder::CopyMoveHandler handler;
  return handler;
}

OrvelFolder::MoveFilesToTrashHandler& TrashSlot() {
  static OrvelFolder::MoveFilesToTrashHandler handler;
  return handler;
}

OrvelFolder::DeleteFolderHandler& DeleteFolderSlot() {
  static OrvelFolder::DeleteFolderHandler handler;
  return handler;
}

double NowSeconds() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

QString NativeText(const std::filesystem::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.native())); }

double StampSeconds(const struct statx_timestamp& t) { return double(t.tv_sec) + double(t.tv_nsec) / 1e9; }

// Drawn fresh for every entry at every random sort; seeded once.
double RandomUnit() {
  static std::mutex m;
  static std::mt19937_64 engine{std::random_device{}()};
  std::lock_guard lock(m);
  return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

// The ObjectSort kind of a key; 0 for a key that is not known.
int64_t KindOfKey(int64_t key) {
  switch (key) {
    case OrvelFolder::kSortCreated:
    case OrvelFolder::kSortModified:
    case OrvelFolder::kSortRandom: return int64_t(VarKind::Double);
    case OrvelFolder::kSortName:
    case OrvelFolder::kSortExtension:
    case OrvelFolder::kSortPath: return int64_t(VarKind::Text);
    case OrvelFolder::kSortSize: return int64_t(VarKind::Int64);
    case OrvelFolder::kSortLabel: return int64_t(VarKind::Int64);
    default: return 0;
  }
}

// Whether entry's DisplayName is OrvelFile's own: these entries, nearly all of a listing, get
// their name from the item already resolved for the sort instead of resolving it three times more.
bool HasPlainDisplayName(const OrvelFile& entry) {
  static_assert(std::is_same_v<decltype(&OrvelFolder::DisplayName), QString (OrvelFile::*)()>,
                "OrvelFolder now names itself: drop it from the plain classes below");
  const std::type_info& type = typeid(entry);
  return type == typeid(OrvelFile) || type == typeid(OrvelFolder);
}

// The facts a sort reads of each item, in the one lookup that also tells whether it still exists
// (as FileFacts::Exists asks: not following a link, not mounting anything).
constexpr unsigned kSortFacts = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;

bool ReadSortFacts(const std::filesystem::path& item, struct statx& sx) {
  return !item.empty() && ::statx(AT_FDCWD, item.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kSortFacts, &sx) == 0;
}

// The key of entry, whose item (its FolderItem) exists and whose facts are sx.
Variant KeyValue(OrvelFile& entry, const std::filesystem::path& item, const struct statx& sx, int64_t key) {
  switch (key) {
    case OrvelFolder::kSortName:
      return HasPlainDisplayName(entry) ? FileFacts::DisplayName(item) : entry.DisplayName();
    case OrvelFolder::kSortExtension: return FileTypeMng::GetFileExtension(item);
    case OrvelFolder::kSortPath: return NativeText(item);
    case OrvelFolder::kSortLabel: return BasicFileInfo::FInfo_GetFileLabel(item);
    case OrvelFolder::kSortRandom: return RandomUnit();
    default: break;
  }
  // Sizes and dates are those of what a link points to, and of a mounted volume's root rather
  // than its mount point: only a plain file's facts are the same either way. A link to nothing
  // (or to what cannot be looked at) sorts by its own facts rather than failing the sort.
  struct statx followed {};
  const struct statx* facts = &sx;
  if (!S_ISREG(sx.stx_mode) && ::statx(AT_FDCWD, item.c_str(), 0, kSortFacts, &followed) == 0) facts = &followed;
  if (key == OrvelFolder::kSortSize) return int64_t(facts->stx_size);
  if (key == OrvelFolder::kSortCreated && (facts->stx_mask & STATX_BTIME)) return StampSeconds(facts->stx_btime);
  return StampSeconds(facts->stx_mtime);
}

void RequireMainThread() {
  if (!MainThread::IsMainThread()) throw ThreadOperationUnsupportedException();
}

}  // namespace

void OrvelFolder::SetCopyMoveHandler(CopyMoveHandler handler) {
  std::lock_guard lock(handlerMutex);
  CopyMoveSlot() = std::move(handler);
}

void OrvelFolder::SetMoveFilesToTrashHandler(MoveFilesToTrashHandler handler) {
  std::lock_guard lock(handlerMutex);
  TrashSlot() = std::move(handler);
}

void OrvelFolder::SetDeleteFolderHandler(DeleteFolderHandler handler) {
  std::lock_guard lock(handlerMutex);
  DeleteFolderSlot() = std::move(handler);
}

int OrvelFolder::CallMoveFilesToTrash(const std::vector<Path>& items) {
  MoveFilesToTrashHandler handler;
  {
    std::lock_guard lock(handlerMutex);
    handler = TrashSlot();
  }
  return handler ? handler(items) : 1000;
}

int OrvelFolder::CallDeleteFolder(const Path& item, bool stopAtFirstFailure) {
  DeleteFolderHandler handler;
  {
    std::lock_guard lock(handlerMutex);
    handler = DeleteFolderSlot();
  }
  return handler ? handler(item, stopAtFirstFailure) : 1000;
}

OrvelFolder::OrvelFolder(Path item, std::shared_ptr<OrvelFolderLoader> loader, bool noUpdateOnChange)
    : OrvelFile(std::move(item)), folderEvent_(std::make_unique<MivoEventQue>()) {
  loader_ = loader ? std::move(loader) : OrvelFolderLoader::CreateDefault();
  updateOnChange_ = noUpdateOnChange ? false : !loader_->IsRecursive;
}

OrvelFolder::~OrvelFolder() {
  try {
    if (OrvelFile::Exists())
      LogMng::AddToLog(kSender, OrvelFile::DisplayName() + QStringLiteral(":Close"));
    else
      LogMng::AddToLog(kSender, QStringLiteral("NOT Found:Close"));
  } catch (...) {
  }
}

void OrvelFolder::RegisterClass() {
  ClassRegistry::RegisterIdentifiedClass(
      kClassId, QStringLiteral("OrvelFolder"), [] { return std::shared_ptr<Object>(MakeFile<OrvelFolder>()); },
      [](const Object& o) { return dynamic_cast<const OrvelFolder*>(&o) != nullptr; });
}

void OrvelFolder::Open() {
  if (!Exists()) {
    std::lock_guard lock(mutex_);
    isItemLoaded_ = true;  // a missing folder is never listed
  } else {
    CreateAlias();
    LogMng::AddToLog(kSender, DisplayName() + QStringLiteral("Open"));
  }
  FolderOpen();
}

void OrvelFolder::Changed() {
  if (!updateOnChange_) return;
  try {
    if (Exists()) {
      if (updater_) updater_->ReqCancel();
      LogMng::AddToLog(kSender, QStringLiteral("更新を検出しました。バックグラウンドで更新読込みを行います"));
      updater_ = MakeTask<TReloadOrvelFolder>(std::static_pointer_cast<OrvelFolder>(shared_from_this()), loader_);
      TaskMng::BackGround()->AddTask(updater_);
    } else {
      {
        std::lock_guard lock(mutex_);
        contents_.assign(1, nullptr);
      }
      FolderChanged();
    }
  } catch (...) {
    ErrMng::LogError(kSender, QStringLiteral("Exception@Changed:フォルダの変更を検出しましたが表示の更新に失敗しました"));
  }
}

bool OrvelFolder::IsItemLoaded() const {
  std::lock_guard lock(mutex_);
  return isItemLoaded_;
}

double OrvelFolder::GetLastLoadTime() const {
  std::lock_guard lock(mutex_);
  return lastLoadTime_;
}

void OrvelFolder::LoadContents() {
  {
    std::lock_guard lock(mutex_);
    isItemLoaded_ = true;
  }
  QString name;
  try {
    const Path item = TrueFolderItem();
    name = DisplayName();
    if (!BasicFileInfo::IsFolderItemExist(item)) {
      ErrMng::LogError(kSender, QStringLiteral("読み込み対象のフォルダが見つかりません"));
      return;
    }
    LogMng::AddToLog(kSender, name + QStringLiteral(":Load"));
    std::shared_ptr<OrvelFolderLoader> loader = loader_ ? loader_ : OrvelFolderLoader::CreateDefault();
    FileList loaded = loader->LoadAsOrvelFile(item);
    if (loaded.empty()) loaded.push_back(nullptr);
    const int64_t count = int64_t(loaded.size()) - 1;
    {
      std::lock_guard lock(mutex_);
      contents_ = std::move(loaded);
      lastLoadTime_ = NowSeconds();
    }
    LogMng::AddToLog(kSender, name + QStringLiteral(":Load完了,count=") + QString::number(count));
  } catch (...) {
    {
      std::lock_guard lock(mutex_);
      isItemLoaded_ = false;
    }
    ErrMng::LogError(kSender, name + QStringLiteral(":Exception"));
  }
}

int64_t OrvelFolder::Count() {
  if (!IsItemLoaded()) LoadContents();
  std::lock_guard lock(mutex_);
  return int64_t(contents_.size()) - 1;
}

std::shared_ptr<OrvelFile> OrvelFolder::GetContentsAtNum(int64_t n) {
  try {
    if (!IsItemLoaded()) LoadContents();
    std::lock_guard lock(mutex_);
    if (n < 1 || n >= int64_t(contents_.size())) return nullptr;
    return contents_[size_t(n)];
  } catch (...) {
    return MakeFile<OrvelFolder>();
  }
}

int64_t OrvelFolder::GetItemNum(const std::shared_ptr<OrvelFile>& item) {
  const int64_t count = Count();
  for (int64_t i = 1; i <= count; ++i)
    if (item && GetContentsAtNum(i) == item) return i;
  return 0;
}

int64_t OrvelFolder::GetItemNum(const QString& name, int64_t start) {
  const QString wanted = StringUtil::GetNormalizedString(name);
  for (int64_t i = std::max<int64_t>(start, 1); i <= Count(); ++i) {
    std::shared_ptr<OrvelFile> entry = GetContentsAtNum(i);
    if (!entry || !entry->Exists()) continue;
    if (StringUtil::GetNormalizedString(NativeText(entry->FolderItem().filename())) == wanted) return i;
  }
  return 0;
}

OrvelFolder::FileList OrvelFolder::GetContentsCopy() {
  RequireMainThread();
  std::lock_guard lock(mutex_);
  return contents_;
}

void OrvelFolder::SetContents(std::shared_ptr<FileList> items, bool sort) {
  RequireMainThread();
  if (!items) return;
  {
    std::lock_guard lock(mutex_);
    contents_ = std::move(*items);
    if (contents_.empty()) contents_.push_back(nullptr);
    lastLoadTime_ = NowSeconds();
  }
  if (sort) Sort(kSortDefault, kOrderDefault);
  FolderChanged();
  folderEvent_->Fire(QStringLiteral("ContentsChanged"));
}

std::shared_ptr<OFList> OrvelFolder::Selection() {
  auto list = std::make_shared<OFList>();
  const int64_t count = Count();
  for (int64_t i = 1; i <= count; ++i)
    if (auto entry = GetContentsAtNum(i); entry && entry->IsSelected()) list->AddFile(entry);
  return list;
}

std::vector<int64_t> OrvelFolder::SelectionIndex() {
  std::vector<int64_t> result;
  const int64_t count = Count();
  for (int64_t i = 1; i <= count; ++i)
    if (auto entry = GetContentsAtNum(i); entry && entry->IsSelected()) result.push_back(i);
  return result;
}

void OrvelFolder::SelectNone() {
  const int64_t count = Count();
  for (int64_t i = 1; i <= count; ++i)
    if (auto entry = GetContentsAtNum(i)) entry->SetSelect(false);
  std::lock_guard lock(mutex_);
  focusedNum_ = 0;
}

void OrvelFolder::SelectAll() {
  const int64_t count = Count();
  for (int64_t i = 1; i <= count; ++i)
    if (auto entry = GetContentsAtNum(i)) entry->SetSelect(true);
}

void OrvelFolder::SetSelect(int64_t n, bool selected) {
  std::shared_ptr<OrvelFile> entry = GetContentsAtNum(n);
  if (!entry) return;
  entry->SetSelect(selected);
  if (selected) {
    std::lock_guard lock(mutex_);
    focusedNum_ = n;
  }
}

int64_t OrvelFolder::GetFocusedNum() {
  int64_t focused;
  {
    std::lock_guard lock(mutex_);
    focused = focusedNum_;
  }
  return GetContentsAtNum(focused) ? focused : 0;
}

void OrvelFolder::RemoveSelection() {
  const int64_t count = Count();
  std::lock_guard lock(mutex_);
  for (int64_t i = std::min<int64_t>(count, int64_t(contents_.size()) - 1); i >= 1; --i)
    if (contents_[size_t(i)] && contents_[size_t(i)]->IsSelected()) contents_.erase(contents_.begin() + i);
}

void OrvelFolder::AddItem(const std::shared_ptr<OFList>& list) {
  if (!list) return;
  Count();  // list the folder first, so that a later load does not drop the additions
  std::lock_guard lock(mutex_);
  for (int64_t i = 0; i < list->Count(); ++i)
    if (auto entry = list->GetFileAtIndex(i)) contents_.push_back(std::move(entry));
}

void OrvelFolder::RemoveItem(int64_t n) {
  const int64_t count = Count();
  if (n < 1 || n > count) return;
  std::lock_guard lock(mutex_);
  if (n < int64_t(contents_.size())) contents_.erase(contents_.begin() + n);
}

void OrvelFolder::ReleaseImg() {
  const int64_t count = Count();
  for (int64_t i = 1; i <= count; ++i)
    if (auto entry = GetContentsAtNum(i)) entry->ReleaseImg();
  OrvelFile::ReleaseImg();
}

void OrvelFolder::ReleasePreview() {
  const int64_t count = Count();
  for (int64_t i = 1; i <= count; ++i)
    if (auto entry = GetContentsAtNum(i)) entry->ReleasePreview();
  OrvelFile::ReleasePreview();
}

void OrvelFolder::ReleaseImg(int64_t first, int64_t last) {
  const int64_t count = Count();
  const int64_t start = std::clamp<int64_t>(first, 0, count);
  const int64_t end = std::clamp<int64_t>(last, start, std::max(start, count));
  for (int64_t i = start; i <= end; ++i)
    if (auto entry = GetContentsAtNum(i)) entry->ReleaseImg();
}

void OrvelFolder::InitWithArchive(const QByteArray& archive) {
  OrvelFile::InitWithArchive(archive);
  LoadContents();
}

int64_t OrvelFolder::SortKey() const {
  std::lock_guard lock(mutex_);
  return sortKey_;
}
int64_t OrvelFolder::SortOrder() const {
  std::lock_guard lock(mutex_);
  return sortOrder_;
}
void OrvelFolder::SetSortKey(int64_t key) {
  std::lock_guard lock(mutex_);
  sortKey_ = key;
}
void OrvelFolder::SetSortOrder(int64_t order) {
  std::lock_guard lock(mutex_);
  sortOrder_ = order;
}

void OrvelFolder::Sort(int64_t key, int64_t order) {
  try {
    if (key == kSortDefault) key = SortKey();
    if (key == kSortDefault) {
      ErrMng::LogError(kSortSender, QStringLiteral("default sort key is none. use 'Name' as default."));
      key = kSortName;
    }
    if (order == kOrderDefault) order = SortOrder();
    if (order == kOrderDefault) {
      ErrMng::LogError(kSortSender, QStringLiteral("default sort order is none. use 'Asc' as default."));
      order = kOrderAsc;
    }
    const int64_t kind = KindOfKey(key);
    if (kind == 0) {
      ErrMng::LogError(kSortSender, QStringLiteral("unknown sort key : ") + QString::number(key));
      return;
    }
    RequireMainThread();
    FileList old;
    {
      std::lock_guard lock(mutex_);
      old = contents_;
    }
    ObjectSort sorter(kind);
    FileList missing;
    for (const auto& entry : old) {
      if (!entry) continue;
      // The item is resolved once; its one lookup both checks that it exists and gives its facts.
      const Path item = entry->FolderItem();
      struct statx sx {};
      if (ReadSortFacts(item, sx)) sorter.AddObjWithKey(Variant(entry), KeyValue(*entry, item, sx, key));
      else if (SortKeepsMissing()) missing.push_back(entry);
    }
    sorter.Sort();
    const int64_t n = sorter.Count();
    auto sorted = std::make_shared<FileList>(size_t(n + 1));
    for (int64_t i = 0; i < n; ++i) {
      auto entry = std::dynamic_pointer_cast<OrvelFile>(sorter.GetObjAtIndex(i).ToObject());
      (*sorted)[size_t(order == kOrderDesc ? n - i : i + 1)] = std::move(entry);
    }
    sorted->insert(sorted->end(), missing.begin(), missing.end());
    SetContents(std::move(sorted), false);
    std::lock_guard lock(mutex_);
    sortKey_ = key;
    sortOrder_ = order;
  } catch (...) {
    ErrMng::LogError(kSortSender, QStringLiteral("Fail to sort : "));
  }
}

std::shared_ptr<OrvelFile> OrvelFolder::ContentsAt(int64_t n) const {
  std::lock_guard lock(mutex_);
  if (n < 1 || n >= int64_t(contents_.size())) return nullptr;
  return contents_[size_t(n)];
}

int64_t OrvelFolder::LastIndex() const {
  std::lock_guard lock(mutex_);
  return int64_t(contents_.size()) - 1;
}

void OrvelFolder::ReplaceContents(FileList items) {
  if (items.empty()) items.push_back(nullptr);
  std::lock_guard lock(mutex_);
  contents_ = std::move(items);
}

void OrvelFolder::NoteLoadTime() {
  std::lock_guard lock(mutex_);
  lastLoadTime_ = NowSeconds();
}

void OrvelFolder::AddEventListener(std::shared_ptr<MivoCallback> callback, const QString& name) {
  folderEvent_->AddEventListener(std::move(callback), name);
}

std::shared_ptr<MivoCallback> OrvelFolder::RemoveEventListener(const std::shared_ptr<MivoCallback>& callback,
                                                               const QString& name) {
  return folderEvent_->RemoveEventListener(callback, name);
}

int OrvelFolder::MoveFInto(const std::vector<Path>& items) {
  const bool copy = InputState::Current()->KeyboardModifiers().testFlag(Qt::ControlModifier);
  const Path target = TrueFolderItem();
  bool rename = false;
  if (copy && !items.empty()) rename = items.front().parent_path() == target;
  CopyMoveHandler handler;
  {
    std::lock_guard lock(handlerMutex);
    handler = CopyMoveSlot();
  }
  if (!handler) return 1000;  // no engine: failed before any action
  return handler(items, target, copy, rename, true);
}

bool OrvelFolder::IsChild(OrvelFile& item) {
  try {
    const Path folder = TrueFolderItem();
    const Path itemPath = item.TrueFolderItem();
    if (folder.empty() || itemPath.empty() || !itemPath.has_filename()) return false;
    const Path child = folder / itemPath.filename();
    if (!BasicFileInfo::IsFolderItemExist(child)) return false;
    return itemPath == child;  // exact: Linux file systems tell letter case apart
  } catch (...) {
    return false;
  }
}
