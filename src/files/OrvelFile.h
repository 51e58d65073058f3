#pragma once
// One file or folder the user sees: its target, an alias string that finds the target again
// after a rename, the stamp of the target last seen (modification time, size, identity), a
// selection flag, and cached pictures (preview, scaled picture) and image metadata. The caches
// belong to the version of the file that the stamp names: when a look finds another, they go.
//
// The *stored target* is the target after repair through the alias string (TrueFolderItem);
// the *working item* (FolderItem) is the stored target with an alias file resolved when
// ShouldResolveAlias is set. Existence, names, pictures and metadata use the working item;
// archive, alias string, equality and change detection use the stored target.
//
// Items are shared (std::shared_ptr) and always made with MakeFile, which raises Open once the
// object is complete. Operations that folder subclasses replace are virtual.
//
// Threads: thumbnail grids call Exists, FolderItem, IsPreviewLoaded and Preview from workers,
// folder reloading calls Update on a worker. One mutex guards the fields; caches are replaced
// whole; no lock is held while resolving, decoding, drawing or raising an event.
#include "core/Archivable.h"
#include "core/Dictionary.h"
#include "core/Object.h"
#include "core/Variant.h"
#include "files/FileItemPool.h"
#include "osbridge/FileFacts.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

struct statx;

class FileItemPool;
class Graphics;
class OrvelFile;

// Makes a file item and raises its Open once the object is complete. The one way to make them.
template <class T = OrvelFile, class... Args>
std::shared_ptr<T> MakeFile(Args&&... args);
// The same, the item's storage taken from pool (folder listings make their items so).
template <class T = OrvelFile, class... Args>
std::shared_ptr<T> MakePooledFile(const std::shared_ptr<FileItemPool>& pool, Args&&... args);

class OrvelFile : public Object, public LiveObjects::Counted<OrvelFile>, public Archivable, public std::enable_shared_from_this<OrvelFile> {
 public:
  using Path = std::filesystem::path;
  // The class identifier of file items in archives.
  static constexpr int kClassId = 1006;
  // The workspace icon of an item at a size; tests replace it.
  using IconSource = std::function<QImage(const Path& item, const QSize& size)>;

  // An empty path stands for no target. Use MakeFile, not this directly.
  explicit OrvelFile(Path target = {});
  // An item just listed by a folder: its first look at the target (the modification time last
  // seen) is left to the first caller that needs it, normally the sort that follows the listing,
  // so that listing and sorting look at each item once.
  struct LookLater {};
  OrvelFile(Path target, LookLater);
  ~OrvelFile() override;
  OrvelFile(const OrvelFile&) = delete;
  OrvelFile& operator=(const OrvelFile&) = delete;

  QString FullTypeName() const override { return QStringLiteral("OrvelFile"); }
  // Enters the class in the archive registry under kClassId.
  static void RegisterClass();
  // nullptr restores the workspace's icons.
  static void SetIconSource(IconSource source);
  // The size an icon asked for at size is made at: size rounded down to a multiple of 8, at
  // least 12.
  static int IconSize(int size);

  // Pictures. Icon and Preview (size, ...) may run on any thread.
  // A size x size picture with the file's icon fitted and centred; the missing-file picture for
  // a missing item; null when make is false.
  virtual QImage Icon(int size, bool make);
  // The square preview, cached and reused for the same size (or any smaller one when
  // allowLarger); the icon when no thumbnail can be made and iconFallback is set (not cached).
  virtual QImage Preview(int size, bool allowLarger, bool iconFallback);
  // Preview (size, true, false) from what is made already, the held preview or the thumbnail
  // cache's entry: the file is never decoded for it. Null when there is neither.
  QImage CachedPreview(int size);
  // A new thumbnail: width x height with the thumbnail centred when fixedSize, else the
  // thumbnail's own size. Null when none can be made.
  virtual QImage Preview(int width, int height, bool fixedSize);
  bool IsPreviewLoaded() const;
  bool IsPreviewLoaded(int width, int height, bool allowLarger) const;
  bool IsPreviewLoaded(int size, bool allowLarger) const;
  // The memory the held preview takes (QImage::sizeInBytes), 0 for none; for the accounting
  // that keeps the previews of a large folder within a budget.
  int64_t PreviewBytes() const;
  // The picture scaled smoothly so that its longer side is size, in sRGB for showing
  // (DisplayColours); cached for that size. Null for a missing item or one that is no picture;
  // a file that failed to open is not tried again until it changes.
  // Exceptions of the picture allocator pass to the caller.
  virtual QImage Img(int size);
  // Draws the thumbnail fitted and centred into the whole of g. With damage given, a thumbnail
  // decoded here from a damaged file leaves the decoder's words there (ThumbnailMaker::Make);
  // it is emptied otherwise.
  virtual void PlotPreview(Graphics& g, int width, int height, QString* damage = nullptr);
  // Draws the icon into (x, y, size, size) of g; a rotation in degrees turns it clockwise about
  // the centre of g.
  virtual void PlotIcon(Graphics& g, int x, int y, int size, int rotation);
  // A folder drawn as a fanned stack of up to four of its items (pictures first) on a
  // transparent width x height picture, with its own icon in front at the lower left. Null for
  // anything but an existing folder. Any thread.
  virtual QImage PreviewFolder(int width, int height);
  // The same at size x size; with store set it also becomes the cached preview. Null, with the
  // cache left as it was, for a missing item.
  QImage PreviewFolder(int size, bool store);
  // Kept for callers that write picture files; both only log that they do nothing.
  void UpdatePICTResource(const QImage& picture);
  bool HasPICTResources();

  // The model.
  virtual Path TrueFolderItem();
  // The stored target as it stands, also when it is gone; no repair through the alias string.
  Path StoredTarget() const;
  // The same as native text, without splitting it into a path's parts.
  std::string StoredTargetText() const;
  virtual Path FolderItem();
  virtual bool Exists();
  // True when the target changed since it was last seen (another stamp: modification time,
  // size or identity, whichever way it moved) or is gone; then the caches are dropped, Changes
  // counts one more and Changed is raised.
  virtual bool Update();
  // How many changes Update has found: a display that keeps something made from the file keys
  // it by this count, and makes it again when the count moves.
  uint64_t Changes() const;
  virtual QString DisplayName();
  void CreateAlias();
  // Selecting takes the first look of an item listed without one (see SeenStamp).
  void SetSelect(bool selected);
  bool IsSelected() const;
  virtual void ReleasePreview();
  virtual void ReleaseImg();
  // The stored target's path bytes; "" for none.
  QByteArray Archive() override;
  void InitWithArchive(const QByteArray& archive) override;
  // The modification time last seen, in seconds; 0 for none.
  double GetLastUpdateTime() const;

  // A version of the target as one look saw it: looks with equal stamps saw the same file
  // unchanged. The identity (device and inode) finds the file again under a new name.
  struct Stamp {
    int64_t modificationNs = 0;
    uint64_t size = 0;
    uint64_t device = 0;  // numbered as FileFacts::Snapshot numbers it
    uint64_t inode = 0;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp StampOf(const FileFacts::Snapshot& facts);
  // From a statx that asked for at least the modification time, size and inode.
  static Stamp StampOf(const struct statx& facts);
  // The stamp last seen; all zero before the first look.
  Stamp SeenStamp() const;
  // Takes a look made elsewhere at the stored target as the item's first look; an item that
  // has looked already keeps what it saw.
  void NoteFirstLook(const Stamp& seen);
  // The stored target was renamed to now, a path the caller found to hold the very file the
  // item last saw (same stamp): the item stands for now from here on, keeping its selection
  // and caches. Main thread only.
  void TakeNewName(Path now);
  // The image property under key (nested groups as dictionaries), or nil.
  Variant MetaInfo(const QString& key);
  // Same target (paths compare exactly); never equal when either side has none.
  bool Equals(const Path& item);
  bool Equals(OrvelFile& other);

  // True for an item of this class itself. A subclass may answer TrueFolderItem, FolderItem or
  // Exists its own way, so shortcuts that rely on this class's answers apply to plain items only.
  bool IsPlainItem() const;
  // For a plain item whose stored target is there: whether that target is its working item,
  // given whether a look showed it to be a link (an alias to resolve when resolving is on).
  bool IsOwnWorkingItem(const Path& stored, bool isLink) const;

  // The stored target and one look at it.
  struct TargetLook {
    Path path;
    FileFacts::Snapshot facts;
  };
  // For a plain item whose stored target is there and is its own working item (no alias to
  // resolve), the target and one look at it: then TrueFolderItem and FolderItem give that path
  // and Exists is true. Nothing otherwise; the caller then asks the general way. Each call
  // looks afresh.
  std::optional<TargetLook> PlainTarget() const;
  // What a caller that just took look (a cell painter: one look per item per paint) would get
  // from Icon(size, true); no further look at the disk unless tests replaced the icons.
  QImage PlainIcon(const TargetLook& look, int size);
  // The held preview when its longer side is size, or at least size when allowLarger; null
  // otherwise. No look at the disk: for a caller that has just seen the item there.
  QImage HeldPreview(int size, bool allowLarger) const;

  bool ShouldResolveAlias() const { return shouldResolveAlias_.load(); }
  void SetShouldResolveAlias(bool on) { shouldResolveAlias_.store(on); }
  QByteArray AliasRecord() const;

 protected:
  // Raised once, right after construction, by MakeFile.
  virtual void Open() {}
  // Raised by Update when it found a change; no lock is held.
  virtual void Changed() {}

  QImage GetQLThumbnail(int width, int height, bool fixedSize);
  // The thumbnail image no larger than (width, height), or null; damage as PlotPreview's (the
  // plug-in's thumbnails carry none).
  QImage GetQLThumbRef(int width, int height, QString* damage = nullptr);
  void PlotQLThumbnail(Graphics& g, int width, int height, QString* damage = nullptr);
  QImage IconByNSWorkspace(int size, bool make);

  QImage PicPreview() const;
  void SetPicPreview(QImage picture);
  // Keeps picture as the preview unless Update found a change since changes was read: a
  // preview made from the file as it was then is not kept for the file as it is now.
  void KeepPreviewMadeAt(QImage picture, uint64_t changes);
  // For a kind whose contents are not a folder on disk: takes seconds (on the clock of file
  // modification times) as the time last seen, which GetLastUpdateTime answers.
  void SetLastUpdateTime(double seconds);

 private:
  template <class T, class... Args>
  friend std::shared_ptr<T> MakeFile(Args&&... args);
  template <class T, class... Args>
  friend std::shared_ptr<T> MakePooledFile(const std::shared_ptr<FileItemPool>& pool, Args&&... args);
  void RaiseOpen() { Open(); }

  // The icon kind of a plain item's target, remembered with the look it was found under and
  // found again only when a later look differs.
  struct IconKindMemo;
  QImage PlainWorkspaceIcon(const TargetLook& target, int iconSize);
  // IconByNSWorkspace, with seen as the look at a plain item when the caller took one.
  QImage MakeIcon(int size, bool make, const TargetLook* seen);

  QImage WorkspaceIcon(const Path& item, int iconSize) const;
  void DropCaches();
  // The first look of an item made with LookLater, when it has not been taken yet.
  void TakeFirstLook() const;

  mutable std::mutex mutex_;  // guards the members below
  Path target_;
  mutable Stamp seen_;
  mutable bool looked_ = true;  // false until the first look of an item made with LookLater
  uint64_t changes_ = 0;
  QImage picPreview_;
  bool isSelected_ = false;
  QByteArray aliasRecord_;
  QImage picIcon_;
  QImage picImg_;
  bool isNotOpenableAsPicture_ = false;
  std::shared_ptr<Dictionary> metaInfoDic_;
  std::shared_ptr<const IconKindMemo> iconKind_;

  std::atomic<bool> shouldResolveAlias_{false};
};

template <class T, class... Args>
std::shared_ptr<T> MakeFile(Args&&... args) {
  std::shared_ptr<T> file = std::make_shared<T>(std::forward<Args>(args)...);
  static_cast<OrvelFile&>(*file).RaiseOpen();
  return file;
}

template <class T, class... Args>
std::shared_ptr<T> MakePooledFile(const std::shared_ptr<FileItemPool>& pool, Args&&... args) {
  std::shared_ptr<T> file = std::allocate_shared<T>(FileItemAllocator<T>(pool), std::forward<Args>(args)...);
  static_cast<OrvelFile&>(*file).RaiseOpen();
  return file;
}
