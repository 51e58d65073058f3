#include "files/OrvelFile.h"

#include "core/ClassRegistry.h"
#include "files/PathIdentity.h"
#include "files/ThumbnailMaker.h"
#include "osbridge/AliasMng.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/OSLib.h"

#include <optional>
#include <typeinfo>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::optional<OrvelFile::Stamp> StampOfItem(const fs::path& item) {
  if (item.empty()) return std::nullopt;
  const std::optional<FileFacts::Snapshot> facts = FileFacts::Look(item);
  if (!facts) return std::nullopt;
  return OrvelFile::StampOf(*facts);
}

// Paths are the same when their normalised absolute forms are byte-equal, or when both name
// one existing item (links are items of their own).
bool SamePath(const fs::path& a, const fs::path& b) { return PathIdentity::SameItem(a, b); }

// An alias file by name: the extension "alias" in any case.
bool HasAliasExtension(const fs::path& item) {
  return BasicFileInfo::FInfo_GetFileNameExtension(item).compare(QStringLiteral("alias"), Qt::CaseInsensitive) == 0;
}

}  // namespace

OrvelFile::OrvelFile(Path target) : target_(std::move(target)) {
  if (const std::optional<Stamp> stamp = StampOfItem(target_)) seen_ = *stamp;
}

OrvelFile::OrvelFile(Path target, LookLater) : target_(std::move(target)), looked_(target_.empty()) {}

OrvelFile::~OrvelFile() = default;

void OrvelFile::TakeFirstLook() const {
  Path target;
  {
    std::lock_guard lock(mutex_);
    if (looked_) return;
    target = target_;
  }
  const std::optional<Stamp> stamp = StampOfItem(target);
  std::lock_guard lock(mutex_);
  if (looked_) return;
  looked_ = true;
  if (stamp) seen_ = *stamp;
}

OrvelFile::Stamp OrvelFile::StampOf(const FileFacts::Snapshot& facts) {
  return {facts.modification.time_since_epoch().count(), facts.size, facts.device, facts.inode};
}

OrvelFile::Stamp OrvelFile::StampOf(const struct statx& facts) {
  return {int64_t(facts.stx_mtime.tv_sec) * 1000000000 + facts.stx_mtime.tv_nsec, facts.stx_size,
          (uint64_t(facts.stx_dev_major) << 32) | facts.stx_dev_minor, facts.stx_ino};
}

OrvelFile::Stamp OrvelFile::SeenStamp() const {
  TakeFirstLook();
  std::lock_guard lock(mutex_);
  return seen_;
}

void OrvelFile::NoteFirstLook(const Stamp& seen) {
  std::lock_guard lock(mutex_);
  if (looked_) return;
  looked_ = true;
  seen_ = seen;
}

void OrvelFile::TakeNewName(Path now) {
  std::lock_guard lock(mutex_);
  target_ = std::move(now);
}

uint64_t OrvelFile::Changes() const {
  std::lock_guard lock(mutex_);
  return changes_;
}

void OrvelFile::RegisterClass() {
  ClassRegistry::RegisterIdentifiedClass(
      kClassId, QStringLiteral("OrvelFile"), [] { return std::shared_ptr<Object>(MakeFile<OrvelFile>()); },
      [](const Object& o) { return dynamic_cast<const OrvelFile*>(&o) != nullptr; });
}

OrvelFile::Path OrvelFile::TrueFolderItem() {
  Path target;
  QByteArray alias;
  {
    std::lock_guard lock(mutex_);
    target = target_;
    alias = aliasRecord_;
  }
  // One on a volume that has not answered yet is not gone: its target stands.
  if (!target.empty() && !FileFacts::IsMissing(target)) return target;
  // A stored target that is gone and has no alias string counts as no target.
  if (alias.isEmpty()) return {};
  const Path found = AliasMng::ResolveAlias(alias, false);
  const bool foundExists = !found.empty() && FileFacts::Exists(found);
  std::lock_guard lock(mutex_);
  if (found.empty()) {
    aliasRecord_.clear();  // the string is spent
    return target_;
  }
  if (foundExists) target_ = found;
  return target_;
}

OrvelFile::Path OrvelFile::StoredTarget() const {
  std::lock_guard lock(mutex_);
  return target_;
}

std::string OrvelFile::StoredTargetText() const {
  std::lock_guard lock(mutex_);
  return target_.native();
}

bool OrvelFile::IsPlainItem() const { return typeid(*this) == typeid(OrvelFile); }

bool OrvelFile::IsOwnWorkingItem(const Path& stored, bool isLink) const {
  return !ShouldResolveAlias() || !(isLink || HasAliasExtension(stored));
}

std::optional<OrvelFile::TargetLook> OrvelFile::PlainTarget() const {
  if (!IsPlainItem()) return std::nullopt;
  TargetLook look{StoredTarget(), {}};
  if (look.path.empty()) return std::nullopt;
  const std::optional<FileFacts::Snapshot> facts = FileFacts::Look(look.path);
  if (!facts) return std::nullopt;  // gone: the alias string may find it
  if (!IsOwnWorkingItem(look.path, facts->isAlias)) return std::nullopt;
  look.facts = *facts;
  return look;
}

OrvelFile::Path OrvelFile::FolderItem() {
  const Path item = TrueFolderItem();
  // Without resolving, an alias file is its own working item: no need to tell whether it is one.
  if (item.empty() || !ShouldResolveAlias()) return item;
  if (FileFacts::IsAlias(item) || HasAliasExtension(item)) return AliasMng::ResolveAliasFile(item, false);
  return item;
}

bool OrvelFile::Exists() {
  if (PlainTarget()) return true;
  const Path item = FolderItem();
  return !item.empty() && FileFacts::Exists(item);
}

bool OrvelFile::Update() {
  bool present = false;
  std::optional<Stamp> stamp;
  Path looked;
  if (const std::optional<TargetLook> target = PlainTarget()) {
    // One look answers what the general road below asks three times.
    present = true;
    stamp = StampOf(target->facts);
    looked = target->path;
  } else {
    // Exists resolves the stored target again, and may find the alias string spent by the first.
    looked = TrueFolderItem();
    present = Exists();
    stamp = StampOfItem(looked);
  }
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    // An item that had not looked yet takes this look as its first: only its absence is news.
    // A file copied over with its old date kept is older, not newer, and still another file.
    changed = !present || (looked_ && stamp && *stamp != seen_);
    looked_ = true;
    if (stamp) seen_ = *stamp;
    if (changed) {
      DropCaches();
      ++changes_;
    }
  }
  // The desktop's thumbnail cache keys its entries by the whole second and the size alone: an
  // entry of the version replaced could pass for the new one.
  if (changed && present) ThumbnailMaker::Forget(looked);
  if (changed) Changed();
  return changed;
}

void OrvelFile::DropCaches() {
  picImg_ = QImage();
  picIcon_ = QImage();
  picPreview_ = QImage();
  metaInfoDic_.reset();
  isNotOpenableAsPicture_ = false;
}

QString OrvelFile::DisplayName() {
  if (Exists()) return FileFacts::DisplayName(FolderItem());
  // Gone: the name it was stored under, rather than the name of no target.
  const Path found = TrueFolderItem();
  return FileFacts::Name(found.empty() ? StoredTarget() : found);
}

void OrvelFile::CreateAlias() {
  const QByteArray alias = AliasMng::CreateAlias(TrueFolderItem());
  std::lock_guard lock(mutex_);
  aliasRecord_ = alias;
}

QByteArray OrvelFile::AliasRecord() const {
  std::lock_guard lock(mutex_);
  return aliasRecord_;
}

void OrvelFile::SetSelect(bool selected) {
  // A listed item looks at its file only when first asked; a selected one needs its stamp, so
  // that its selection can follow the file to a new name.
  if (selected) TakeFirstLook();
  std::lock_guard lock(mutex_);
  if (isSelected_ != selected) isSelected_ = selected;
}

bool OrvelFile::IsSelected() const {
  std::lock_guard lock(mutex_);
  return isSelected_;
}

void OrvelFile::ReleasePreview() {
  std::lock_guard lock(mutex_);
  picPreview_ = QImage();
  picIcon_ = QImage();
}

void OrvelFile::ReleaseImg() {
  ReleasePreview();
  std::lock_guard lock(mutex_);
  picImg_ = QImage();
}

QByteArray OrvelFile::Archive() {
  const Path target = TrueFolderItem();
  return QByteArray::fromStdString(target.native());
}

void OrvelFile::InitWithArchive(const QByteArray& archive) {
  const Path target = archive.isEmpty() ? Path() : Path(archive.toStdString());
  // The alias string is made again from the path at every load; it is not archived.
  const QByteArray alias = target.empty() ? QByteArray() : AliasMng::CreateAlias(target);
  const std::optional<Stamp> stamp = StampOfItem(target);
  std::lock_guard lock(mutex_);
  target_ = target;
  if (!target.empty()) aliasRecord_ = alias;
  looked_ = true;
  if (stamp) seen_ = *stamp;
}

void OrvelFile::SetLastUpdateTime(double seconds) {
  std::lock_guard lock(mutex_);
  looked_ = true;
  seen_.modificationNs = static_cast<int64_t>(seconds * 1e9);
}

double OrvelFile::GetLastUpdateTime() const {
  TakeFirstLook();
  std::lock_guard lock(mutex_);
  return static_cast<double>(seen_.modificationNs) / 1e9;
}

Variant OrvelFile::MetaInfo(const QString& key) {
  std::shared_ptr<Dictionary> dic;
  {
    std::lock_guard lock(mutex_);
    dic = metaInfoDic_;
  }
  if (!dic) {
    const Path item = FolderItem();
    if (item.empty() || !FileFacts::Exists(item)) return {};
    dic = OSLib::GetImageSourceCopyProperties(item, true);
    if (!dic) return {};  // tried again at the next call
    std::lock_guard lock(mutex_);
    metaInfoDic_ = dic;
  }
  return dic->HasKey(key) ? dic->Value(key) : Variant();
}

bool OrvelFile::Equals(const Path& item) {
  const Path mine = TrueFolderItem();
  if (item.empty() || mine.empty()) return false;
  return SamePath(item, mine);
}

bool OrvelFile::Equals(OrvelFile& other) { return Equals(other.TrueFolderItem()); }

QImage OrvelFile::PicPreview() const {
  std::lock_guard lock(mutex_);
  return picPreview_;
}

void OrvelFile::SetPicPreview(QImage picture) {
  std::lock_guard lock(mutex_);
  picPreview_ = std::move(picture);
}

void OrvelFile::KeepPreviewMadeAt(QImage picture, uint64_t changes) {
  std::lock_guard lock(mutex_);
  if (changes == changes_) picPreview_ = std::move(picture);
}
