#include "files/OrvelFolder.h"

#include "core/ClassRegistry.h"
#include "core/DropChoice.h"
#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/MainThread.h"
#include "core/MivoEventQue.h"
#include "core/StringUtil.h"
#include "core/Variant.h"
#include "files/FileTypeMng.h"
#include "files/OFList.h"
#include "files/OrvelFolderLoader.h"
#include "files/TReloadOrvelFolder.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/VolumeFacts.h"
#include "tasks/TaskMng.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <random>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSender = QStringLiteral("OrvelFolder");
const QString kSortSender = QStringLiteral("OrvelFolder.Sort");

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

// The kind of a key: text keys compare as case-folded texts, the others as numbers; 0 for a
// key that is not known.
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
// (as FileFacts::Exists asks: not following a link, not mounting anything). The inode completes
// the stamp a first look leaves with the item.
constexpr unsigned kSortFacts = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME | STATX_INO;
constexpr int kLookFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

// Looks at items, those directly in one folder by their name relative to the open folder, which
// spares the kernel a walk from the root for each of them. A folder on a volume that may not
// answer is not opened, and its items are looked at through VolumeFacts.
class ItemLooker {
 public:
  explicit ItemLooker(const std::string& folder) {
    if (folder.empty() || table_.MayNotAnswer(folder)) return;
    fd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    prefix_ = folder;
    if (prefix_.back() != '/') prefix_.push_back('/');
  }
  ~ItemLooker() {
    if (fd_ >= 0) ::close(fd_);
  }
  ItemLooker(const ItemLooker&) = delete;
  ItemLooker& operator=(const ItemLooker&) = delete;

  bool Look(const std::string& item, struct statx& sx) const {
    if (item.empty()) return false;
    const bool child = fd_ >= 0 && item.size() > prefix_.size() && item.compare(0, prefix_.size(), prefix_) == 0 &&
                       item.find('/', prefix_.size()) == std::string::npos;
    // A volume that may not answer can be mounted on an item of the folder.
    if (child && !table_.IsSlowMountPoint(item))
      return ::statx(fd_, item.c_str() + prefix_.size(), kLookFlags, kSortFacts, &sx) == 0;
    return Statx(item, kLookFlags, sx);
  }
  static bool Statx(const std::string& item, int flags, struct statx& sx) {
    const std::optional<struct statx> looked = VolumeFacts::Statx(item, flags, kSortFacts);
    if (looked) sx = *looked;
    return looked.has_value();
  }

 private:
  VolumeFacts::MountTable table_;
  int fd_ = -1;
  std::string prefix_;
};

// Whether the facts say the item is no mounted volume's root, which would be shown by the
// volume's name.
bool IsSurelyNoMountRoot(const struct statx& sx) {
  return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && !(sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// The working item of entry and one look at it. A plain item whose stored target is there and
// needs no resolving is its own working item, so its one look serves; it also becomes the item's
// first look. Other entries are resolved the general way. Empty when the item is gone.
std::string LookAtItem(OrvelFile& entry, const ItemLooker& looker, struct statx& sx) {
  if (entry.IsPlainItem()) {
    std::string stored = entry.StoredTargetText();
    if (looker.Look(stored, sx) && (!entry.ShouldResolveAlias() || entry.IsOwnWorkingItem(stored, S_ISLNK(sx.stx_mode)))) {
      entry.NoteFirstLook(OrvelFile::StampOf(sx));
      return stored;
    }
  }
  std::string item = entry.FolderItem().native();
  return looker.Look(item, sx) ? item : std::string();
}

// The sort key of one entry, prepared once per sort: a case-folded text for the text keys, a
// number for the others. Rows are sorted themselves, not positions of them, so that a comparison
// reads memory close at hand; the text's first eight bytes, compared as one number, decide most
// comparisons of names alone.
struct SortRow {
  std::string text;
  double number = 0;
  uint64_t head = 0;
  size_t position = 0;  // in the contents sorted

  SortRow(std::string key = {}, double value = 0) : text(std::move(key)), number(value) {
    for (size_t i = 0; i < sizeof(head); ++i)
      head = (head << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  }
  static bool TextBefore(const SortRow& a, const SortRow& b) {
    if (a.head != b.head) return a.head < b.head;
    return a.text < b.text;
  }
  static bool NumberBefore(const SortRow& a, const SortRow& b) { return a.number < b.number; }
};

// The name key of entry, whose working item exists and whose facts are sx.
std::string NameKey(OrvelFile& entry, const std::string& item, const struct statx& sx) {
  if (!HasPlainDisplayName(entry)) return StringUtil::CaseFoldedKey(entry.DisplayName());
  const size_t slash = item.rfind('/');
  if (IsSurelyNoMountRoot(sx) && item.back() != '/')
    return StringUtil::CaseFoldedKey(std::string_view(item).substr(slash == std::string::npos ? 0 : slash + 1));
  return StringUtil::CaseFoldedKey(FileFacts::DisplayName(item));
}

// The key of entry, whose working item exists and whose facts are sx.
SortRow KeyOf(OrvelFile& entry, const std::string& item, const struct statx& sx, int64_t key) {
  switch (key) {
    case OrvelFolder::kSortName: return {NameKey(entry, item, sx)};
    case OrvelFolder::kSortExtension: return {StringUtil::CaseFoldedKey(FileTypeMng::GetFileExtension(item))};
    case OrvelFolder::kSortPath: return {StringUtil::CaseFoldedKey(std::string_view(item))};
    case OrvelFolder::kSortLabel: return {{}, double(BasicFileInfo::FInfo_GetFileLabel(item))};
    case OrvelFolder::kSortRandom: return {{}, RandomUnit()};
    default: break;
  }
  // Sizes and dates are those of what a link points to, and of a mounted volume's root rather
  // than its mount point: only a plain file's facts are the same either way. A link to nothing
  // (or to what cannot be looked at) sorts by its own facts rather than failing the sort.
  struct statx followed {};
  const struct statx* facts = &sx;
  if (!S_ISREG(sx.stx_mode) && ItemLooker::Statx(item, 0, followed)) facts = &followed;
  if (key == OrvelFolder::kSortSize) return {{}, double(facts->stx_size)};
  if (key == OrvelFolder::kSortCreated && (facts->stx_mask & STATX_BTIME)) return {{}, StampSeconds(facts->stx_btime)};
  return {{}, StampSeconds(facts->stx_mtime)};
}

void RequireMainThread() {
  if (!MainThread::IsMainThread()) throw ThreadOperationUnsupportedException();
}

}  // namespace

int OrvelFolder::CallMoveFilesToTrash(const std::vector<Path>& items) {
  return FolderFileOpsService::Get()->MoveFilesToTrash(items);
}

int OrvelFolder::CallDeleteFolder(const Path& item, bool stopAtFirstFailure) {
  return FolderFileOpsService::Get()->DeleteFolder(item, stopAtFirstFailure);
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
    // A destructor must not throw, and the row is only a trace.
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
  if (updateOnChange_) Reload();
}

void OrvelFolder::ListAgain() {
  RequireMainThread();
  // A folder that does not answer now is left as it is listed, not emptied.
  if (Exists()) Reload();
}

void OrvelFolder::Reload() {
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
    ErrMng::LogError(kSender, QStringLiteral("Exception@Changed:フォルダの変更を検出しましたが表示の更新に失敗しました: ") +
                                  ErrMng::ExceptionText(std::current_exception()));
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
    ErrMng::LogError(kSender, name + QLatin1Char(':') + ErrMng::ExceptionText(std::current_exception()));
  }
}

void OrvelFolder::ListOnFirstUse() {
  const std::thread::id self = std::this_thread::get_id();
  {
    std::unique_lock lock(mutex_);
    // A listing may use the folder again on its own thread: that use goes on.
    firstListed_.wait(lock, [&] { return firstListing_ == std::thread::id() || firstListing_ == self; });
    if (isItemLoaded_) return;
    if (firstListing_ == self) {
      lock.unlock();
      LoadContents();
      return;
    }
    firstListing_ = self;
  }
  // Let go of the waiters whatever way the listing ends.
  struct Listed {
    OrvelFolder& folder;
    ~Listed() {
      {
        std::lock_guard lock(folder.mutex_);
        folder.firstListing_ = std::thread::id();
      }
      folder.firstListed_.notify_all();
    }
  };
  {
    const Listed listed{*this};
    LoadContents();
  }
  int64_t n = 0;
  {
    std::lock_guard lock(mutex_);
    if (!isItemLoaded_) return;  // failed: tried again at the next use
    n = std::exchange(selectWhenListed_, 0);
  }
  if (n > 0) SetSelect(n, true);
}

int64_t OrvelFolder::Count() {
  ListOnFirstUse();
  std::lock_guard lock(mutex_);
  return int64_t(contents_.size()) - 1;
}

std::shared_ptr<OrvelFile> OrvelFolder::GetContentsAtNum(int64_t n) {
  try {
    ListOnFirstUse();
    std::lock_guard lock(mutex_);
    if (n < 1 || n >= int64_t(contents_.size())) return nullptr;
    return contents_[size_t(n)];
  } catch (...) {
    ErrMng::LogError(kSender, QStringLiteral("GetContentsAtNum: ") + ErrMng::ExceptionText(std::current_exception()));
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
    // The focus is a place in the list: a reload that added items before it would move it onto
    // another item.
    const std::shared_ptr<OrvelFile> focused =
        focusedNum_ >= 1 && focusedNum_ < int64_t(contents_.size()) ? contents_[size_t(focusedNum_)] : nullptr;
    contents_ = std::move(*items);
    if (contents_.empty()) contents_.push_back(nullptr);
    const auto at = focused ? std::find(contents_.begin() + 1, contents_.end(), focused) : contents_.end();
    focusedNum_ = at == contents_.end() ? 0 : int64_t(at - contents_.begin());
    lastLoadTime_ = NowSeconds();
    isItemLoaded_ = true;  // set contents stand: a later use does not list the folder over them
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

void OrvelFolder::SelectWhenListed(int64_t n) {
  {
    std::lock_guard lock(mutex_);
    if (!isItemLoaded_) {
      selectWhenListed_ = n;
      return;
    }
  }
  SetSelect(n, true);
}

int64_t OrvelFolder::GetFocusedNum() {
  ListOnFirstUse();  // a selection may wait for it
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

bool OrvelFolder::FollowItem(const std::shared_ptr<OrvelFile>& old, const Path& now) {
  RequireMainThread();
  const int64_t from = GetItemNum(old);
  if (from == 0) return false;
  const std::shared_ptr<OrvelFile> made = MakeFile<OrvelFile>(now);
  const bool selected = old->IsSelected();
  old->SetSelect(false);
  std::lock_guard lock(mutex_);
  if (from >= int64_t(contents_.size()) || contents_[size_t(from)] != old) return false;
  int64_t to = 0;
  for (size_t i = 1; i < contents_.size() && to == 0; ++i)
    if (contents_[i] && contents_[i] != old && contents_[i]->StoredTarget() == now) to = int64_t(i);
  const bool focused = focusedNum_ == from;
  if (to == 0) {
    contents_[size_t(from)] = made;
    to = from;
  } else {
    contents_.erase(contents_.begin() + from);
    if (to > from) --to;
    if (focusedNum_ > from) --focusedNum_;
  }
  contents_[size_t(to)]->SetSelect(selected);
  if (focused) focusedNum_ = to;
  return true;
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

namespace {
thread_local int unlistedRestores = 0;
}  // namespace

OrvelFolder::UnlistedRestore::UnlistedRestore() { ++unlistedRestores; }
OrvelFolder::UnlistedRestore::~UnlistedRestore() { --unlistedRestores; }
bool OrvelFolder::UnlistedRestore::Active() { return unlistedRestores > 0; }

void OrvelFolder::InitWithArchive(const QByteArray& archive) {
  OrvelFile::InitWithArchive(archive);
  if (!UnlistedRestore::Active()) {
    LoadContents();
    return;
  }
  // Open met no target yet and took the folder for a missing one, which is never listed.
  std::lock_guard lock(mutex_);
  isItemLoaded_ = false;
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
    // Keys are made once per item; the comparisons then only read them. The sort is stable,
    // and the descending order reads the ascending one backwards.
    ItemLooker looker(StoredTargetText());
    std::vector<SortRow> rows;
    rows.reserve(old.size());
    FileList missing;
    for (size_t i = 0; i < old.size(); ++i) {
      if (!old[i]) continue;
      struct statx sx {};
      const std::string item = LookAtItem(*old[i], looker, sx);
      if (!item.empty()) {
        rows.push_back(KeyOf(*old[i], item, sx, key));
        rows.back().position = i;
      } else if (SortKeepsMissing()) {
        missing.push_back(old[i]);
      }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     kind == int64_t(VarKind::Text) ? &SortRow::TextBefore : &SortRow::NumberBefore);
    const size_t n = rows.size();
    auto sorted = std::make_shared<FileList>(n + 1);
    for (size_t i = 0; i < n; ++i)
      (*sorted)[order == kOrderDesc ? n - i : i + 1] = std::move(old[rows[i].position]);
    sorted->insert(sorted->end(), missing.begin(), missing.end());
    SetContents(std::move(sorted), false);
    std::lock_guard lock(mutex_);
    sortKey_ = key;
    sortOrder_ = order;
  } catch (...) {
    ErrMng::LogError(kSortSender, QStringLiteral("Fail to sort : ") + ErrMng::ExceptionText(std::current_exception()));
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
  return MoveFInto(items, DropChoice::ForItems(Qt::CopyAction | Qt::MoveAction));
}

int OrvelFolder::MoveFInto(const std::vector<Path>& items, Qt::DropAction action) {
  const bool copy = action == Qt::CopyAction;
  const Path target = TrueFolderItem();
  bool rename = false;
  if (copy && !items.empty()) rename = items.front().parent_path() == target;
  // Without the file operations the service fails with 1000 before any action.
  return FolderFileOpsService::Get()->CopyMove(items, target, copy, rename, true);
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
    // A probe: an item whose place cannot be read is no child of this folder.
    return false;
  }
}
