// The pictures of a file item: icon, cached preview, thumbnails, the scaled picture and
// drawing of icons and thumbnails.
#include "files/OrvelFile.h"

#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/Graphics.h"
#include "core/LogMng.h"
#include "core/MPicMng.h"
#include "core/MainThread.h"
#include "files/OrvelFilePicNotFound.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelGCDMng.h"
#include "files/ThumbnailMaker.h"
#include "osbridge/DisplayColours.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/CGContext.h"
#include "osbridge/FileFacts.h"
#include "osbridge/NSWorkSpace.h"
#include "osbridge/OSLib.h"
#include "osbridge/VolumeFacts.h"
#include "tasks/AppQuitLocker.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace {

// A thumbnail and what was wrong with the file it was made from.
struct MadeThumbnail {
  QImage picture;
  QString damage;
  bool operator==(const MadeThumbnail&) const = default;
  size_t ApproxBytes() const { return VolumeFacts::ApproxBytes(picture) + VolumeFacts::ApproxBytes(damage); }
};

// The main thread asks a file on a volume that may not answer through VolumeFacts: until the
// volume answers, the thumbnail made last (none before).
QImage MakeThumbnail(const std::filesystem::path& item, int width, int height, QString* damage) {
  const std::string question = "thumbnail " + std::to_string(width) + "x" + std::to_string(height);
  const MadeThumbnail made = VolumeFacts::Ask<MadeThumbnail>(item, question, [=] {
                               MadeThumbnail look;
                               look.picture = ThumbnailMaker::Make(item, width, height, &look.damage);
                               return look;
                             }).value_or(MadeThumbnail{});
  if (damage) *damage = made.damage;
  return made.picture;
}

QImage CachedThumbnail(const std::filesystem::path& item, int width, int height) {
  const std::string question = "cached thumbnail " + std::to_string(width) + "x" + std::to_string(height);
  return VolumeFacts::Ask<QImage>(item, question, [=] { return ThumbnailMaker::Cached(item, width, height); })
      .value_or(QImage());
}

std::mutex iconSourceMutex;
OrvelFile::IconSource iconSource;  // guarded by iconSourceMutex; empty = the workspace's

// The missing-file picture scaled into (x, y, size, size) of g.
void DrawNotFound(Graphics& g, int x, int y, int size) {
  g.DrawPicture(OrvelFilePicNotFound(), QRectF(x, y, size, size), QRectF(0, 0, 128, 128));
}

int LongerSide(const QImage& picture) { return std::max(picture.width(), picture.height()); }

// Fitted icons shared by all items: one cached workspace icon on one size of picture always
// gives the same pixels. Keyed by the icon's cache key, so an icon that the workspace made
// afresh (its generic stand-in) never answers for a cached one; the table is emptied when it
// grows past what the icon kinds and sizes in use could fill.
class FittedIcons {
 public:
  static QImage Find(const QImage& icon, int size) {
    std::lock_guard lock(mutex_);
    const auto it = fitted_.find({icon.cacheKey(), size});
    return it == fitted_.end() ? QImage() : it->second;
  }
  static void Keep(const QImage& icon, int size, const QImage& picture) {
    constexpr size_t kMaxFitted = 512;
    std::lock_guard lock(mutex_);
    if (fitted_.size() >= kMaxFitted) fitted_.clear();
    fitted_.try_emplace({icon.cacheKey(), size}, picture);
  }

 private:
  static inline std::mutex mutex_;
  static inline std::map<std::pair<qint64, int>, QImage> fitted_;
};

bool HasIconSource() {
  std::lock_guard lock(iconSourceMutex);
  return static_cast<bool>(iconSource);
}

// A thumbnail drawn into a new picture: width x height with the thumbnail centred when
// fixedSize, else the thumbnail's own size. Null for a null thumbnail.
QImage Framed(const QImage& thumbnail, int width, int height, bool fixedSize) {
  if (thumbnail.isNull()) return {};
  QImage picture = MPicMng::NewMPicture(fixedSize ? width : thumbnail.width(), fixedSize ? height : thumbnail.height(),
                                        32, 1, 1, true);
  Graphics g(&picture);
  g.Painter().setRenderHint(QPainter::Antialiasing, false);
  OSLib::CGContext context(&g);
  context.DrawImage(OSLib::CGImageRef(thumbnail));
  return picture;
}

}  // namespace

// The kind an item's icon was chosen by, with the look at the item it was found under.
struct OrvelFile::IconKindMemo {
  TargetLook target;
  FileIconCache::IconKind kind;
};

void OrvelFile::SetIconSource(IconSource source) {
  std::lock_guard lock(iconSourceMutex);
  iconSource = std::move(source);
}

int OrvelFile::IconSize(int size) {
  const int rounded = static_cast<int>(std::floor(size * 0.125)) * 8;
  return std::max(rounded, 12);
}

QImage OrvelFile::WorkspaceIcon(const Path& item, int iconSize) const {
  IconSource source;
  {
    std::lock_guard lock(iconSourceMutex);
    source = iconSource;
  }
  const QSize size(iconSize, iconSize);
  if (source) return source(item, size);
  return CocoaLibMod::NSWorkSpace::sharedWorkspace()->iconForFile(item, size);
}

QImage OrvelFile::Icon(int size, bool make) { return IconByNSWorkspace(size, make); }

QImage OrvelFile::IconByNSWorkspace(int size, bool make) { return MakeIcon(size, make, nullptr); }

QImage OrvelFile::PlainIcon(const TargetLook& look, int size) { return MakeIcon(size, true, &look); }

QImage OrvelFile::MakeIcon(int size, bool make, const TargetLook* seen) {
  const int iconSize = IconSize(size);
  {
    std::lock_guard lock(mutex_);
    if (!picIcon_.isNull() && picIcon_.width() == iconSize) return picIcon_;
  }
  QImage picture;
  try {
    // A plain item whose target is there: one look at it decides everything below, and the
    // workspace's icon kind is asked again only when that look shows a change.
    if (!HasIconSource()) {
      if (const std::optional<TargetLook> target = seen ? std::optional<TargetLook>(*seen) : PlainTarget()) {
        if (!make) return {};
        const QImage icon = PlainWorkspaceIcon(*target, iconSize);
        if (QImage fitted = FittedIcons::Find(icon, size); !fitted.isNull()) return fitted;
        picture = MPicMng::NewMPicture(size, size, 32, 1, 1, true);
        {
          Graphics g(&picture);
          OSLib::CGContext context(&g);
          context.DrawImage(OSLib::CGImageRef(icon));
        }
        FittedIcons::Keep(icon, size, picture);
        return picture;
      }
    }
    if (!Exists()) {
      picture = MPicMng::NewMPicture(size, size, 32, 1, 1, true);
      Graphics g(&picture);
      DrawNotFound(g, 0, 0, size);
      return picture;
    }
    if (!make) return {};
    picture = MPicMng::NewMPicture(size, size, 32, 1, 1, true);
    const Path item = FolderItem();
    Graphics g(&picture);
    if (!item.empty() && FileFacts::Exists(item)) {
      OSLib::CGContext context(&g);
      context.DrawImage(OSLib::CGImageRef(WorkspaceIcon(item, iconSize)));
    } else {
      DrawNotFound(g, 0, 0, size);
    }
    return picture;
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("OrvelFile.IconByNSWorkspace"),
                     QStringLiteral("Failed to get Icon") + Exceptions::Message(e));
    return picture.isNull() ? OrvelFilePicNotFound() : picture;
  }
}

QImage OrvelFile::PlainWorkspaceIcon(const TargetLook& target, int iconSize) {
  const auto workspace = CocoaLibMod::NSWorkSpace::sharedWorkspace();
  FileIconCache::IconKind kind;
  std::shared_ptr<const IconKindMemo> memo;
  {
    std::lock_guard lock(mutex_);
    memo = iconKind_;
  }
  // A link's kind follows its target, which a look at the link itself does not see.
  const bool reusable = !target.facts.isAlias;
  if (reusable && memo && memo->target.path == target.path && memo->target.facts == target.facts) {
    kind = memo->kind;
  } else {
    kind = workspace->iconKindForFile(target.path);
    if (reusable) {
      auto fresh = std::make_shared<const IconKindMemo>(IconKindMemo{target, kind});
      std::lock_guard lock(mutex_);
      iconKind_ = std::move(fresh);
    }
  }
  return workspace->iconForKind(kind, QSize(iconSize, iconSize));
}

QImage OrvelFile::Preview(int size, bool allowLarger, bool iconFallback) {
  try {
    if (!Exists()) {
      SetPicPreview(QImage());
      return OrvelFilePicNotFound();
    }
    if (QImage held = HeldPreview(size, allowLarger); !held.isNull()) return held;
    const uint64_t changes = Changes();
    const QImage thumbnail = GetQLThumbnail(size, size, true);
    if (!thumbnail.isNull()) {
      KeepPreviewMadeAt(thumbnail, changes);
      return thumbnail;
    }
    // The icon is not cached, so the next call tries the thumbnail again.
    return iconFallback ? Icon(size, true) : QImage();
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("OrvelFile"), QStringLiteral("Err@Preview: ") + ErrMng::ExceptionText(e));
    return {};
  }
}

QImage OrvelFile::Preview(int width, int height, bool fixedSize) { return GetQLThumbnail(width, height, fixedSize); }

QImage OrvelFile::CachedPreview(int size) {
  try {
    if (QImage held = HeldPreview(size, true); !held.isNull()) return held;
    const uint64_t changes = Changes();
    QImage framed = Framed(CachedThumbnail(FolderItem(), size, size), size, size, true);
    if (!framed.isNull()) KeepPreviewMadeAt(framed, changes);
    return framed;
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("OrvelFile"), QStringLiteral("Err@CachedPreview: ") + ErrMng::ExceptionText(e));
    return {};
  }
}

QImage OrvelFile::HeldPreview(int size, bool allowLarger) const {
  std::lock_guard lock(mutex_);
  if (picPreview_.isNull()) return {};
  const int longer = LongerSide(picPreview_);
  return longer == size || (allowLarger && longer >= size) ? picPreview_ : QImage();
}

bool OrvelFile::IsPreviewLoaded() const { return !PicPreview().isNull(); }

int64_t OrvelFile::PreviewBytes() const {
  std::lock_guard lock(mutex_);
  return picPreview_.isNull() ? 0 : static_cast<int64_t>(picPreview_.sizeInBytes());
}

bool OrvelFile::IsPreviewLoaded(int width, int height, bool allowLarger) const {
  const QImage preview = PicPreview();
  if (preview.isNull()) return false;
  if (allowLarger) return preview.width() >= width && preview.height() >= height;
  return preview.width() == width && preview.height() == height;
}

bool OrvelFile::IsPreviewLoaded(int size, bool allowLarger) const { return !HeldPreview(size, allowLarger).isNull(); }

QImage OrvelFile::GetQLThumbnail(int width, int height, bool fixedSize) {
  try {
    return Framed(GetQLThumbRef(width, height), width, height, fixedSize);
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("OrvelFile.GetQLThumbnail"), e);
    return {};
  }
}

QImage OrvelFile::GetQLThumbRef(int width, int height, QString* damage) {
  if (damage) damage->clear();
  try {
    const Path item = FolderItem();
    if (!BasicFileInfo::IsFolderItemExist(item)) return {};
    // Large files asked for on a worker go to the plug-in, which makes them on its own threads.
    const bool viaPlugin = OrvelFolderMng::LoadPreviewWithGCD() &&
                           FileFacts::Length(item) >= OrvelFolderMng::LoadPreviewWithGCDMinSize() &&
                           !MainThread::IsMainThread() && OrvelGCDMng::HasFire();
    if (!viaPlugin) return MakeThumbnail(item, width, height, damage);

    const QString sender = QStringLiteral("OrvelFile");
    LogMng::AddToLog(sender, QStringLiteral("GCD start: ") + DisplayName());
    const int64_t start = Clock::Microseconds();
    QImage image;
    {
      // Quitting waits while the request is outstanding.
      const std::shared_ptr<AppQuitLocker> token = AppQuitLocker::Create();
      image = OrvelGCDMng::OrvelGCDFire(item, width, height);
    }
    const double ms = std::round(static_cast<double>(Clock::Microseconds() - start)) / 1000.0;
    LogMng::AddToLog(sender, QStringLiteral("GCD end : ") + QString::number(ms) + QStringLiteral("ms"));
    return image;
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("OrvelFile.GetQLThumbRef"), e);
    return {};
  }
}

void OrvelFile::PlotPreview(Graphics& g, int width, int height, QString* damage) {
  PlotQLThumbnail(g, width, height, damage);
}

void OrvelFile::PlotQLThumbnail(Graphics& g, int width, int height, QString* damage) {
  try {
    const QImage thumbnail = GetQLThumbRef(width, height, damage);
    if (thumbnail.isNull()) return;
    OSLib::CGContext context(&g);
    context.DrawImage(OSLib::CGImageRef(thumbnail));
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("OrvelFile.PlotQLThumbnail"), e);
  }
}

void OrvelFile::PlotIcon(Graphics& g, int x, int y, int size, int rotation) {
  try {
    if (!Exists()) {
      DrawNotFound(g, x, y, size);
      return;
    }
    const QImage icon = WorkspaceIcon(FolderItem(), size);
    OSLib::CGContext context(&g);
    if (rotation != 0) {
      // About the centre of g, not of the icon; positive turns clockwise on screen.
      const float halfW = static_cast<float>(g.Width()) * 0.5f;
      const float halfH = static_cast<float>(g.Height()) * 0.5f;
      context.SaveGState();
      context.TranslateCTM(halfW, halfH);
      context.RotateCTM(rotation * std::numbers::pi / 180.0);
      context.TranslateCTM(-halfW, -halfH);
    }
    context.DrawImage(OSLib::CGImageRef(icon), OSLib::CGRect(x, y, size, size));
    if (rotation != 0) context.RestoreGState();
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("OrvelFile.PlotIcon"), QStringLiteral("Failed to Plot Icon") + Exceptions::Message(e));
  }
}

QImage OrvelFile::Img(int size) {
  const Path item = FolderItem();
  {
    std::lock_guard lock(mutex_);
    if (!picImg_.isNull() && LongerSide(picImg_) == size) return picImg_;
    if (isNotOpenableAsPicture_) return {};
  }
  if (!BasicFileInfo::IsFolderItemExist(item) || !BasicFileInfo::FInfo_IsImageFile(item)) return {};
  {
    std::lock_guard lock(mutex_);
    picImg_ = QImage();
  }
  const QImage opened = OSLib::OpenAsPictureByCoreGraphics(item);
  {
    std::lock_guard lock(mutex_);
    isNotOpenableAsPicture_ = opened.isNull();
  }
  if (opened.isNull()) return {};
  const double ratio = static_cast<double>(size) / LongerSide(opened);
  const double w = opened.width() * ratio;
  const double h = opened.height() * ratio;
  QImage target = MPicMng::NewMPicture(static_cast<int64_t>(w + 0.5), static_cast<int64_t>(h + 0.5), 32, 1, 1);
  {
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, w, h), opened);
  }
  // Shown, so in the screen's colours.
  target = DisplayColours::ToShown(target, opened.colorSpace());
  std::lock_guard lock(mutex_);
  picImg_ = target;
  return target;
}

void OrvelFile::UpdatePICTResource(const QImage& /*picture*/) {
  ErrMng::LogError(QStringLiteral("OrvelFile"),
                   QStringLiteral("UpdatePICTResources:このメソッドは未実装です。廃止または実装を提供してください"));
}

bool OrvelFile::HasPICTResources() {
  ErrMng::LogError(QStringLiteral("OrvelFile"), QStringLiteral("HasPICTResources:このメソッドは未実装です。実装してください"));
  return false;
}
