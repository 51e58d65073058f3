#include "widgets/AppResources.h"

#include "core/Exceptions.h"
#include "files/OrvelFilePicComputer.h"
#include "files/OrvelFilePicNotFound.h"
#include "themes/ThemeFiles.h"

#include <QImageReader>
#include <QPixmap>

#include <future>
#include <map>
#include <mutex>

// The resources live in a static library: register them explicitly, else the linker may drop
// them. Outside the namespace, as Q_INIT_RESOURCE requires.
static void InitAppResources() { Q_INIT_RESOURCE(AppResources); }

namespace AppResources {
namespace {

constexpr int kMagnifierHotSpot = 13;  // the lens centre in the 32 x 32 cursor pictures

struct Caches {
  std::mutex mutex;
  Opener opener;                        // empty: OpenShipped
  std::map<QString, QImage> pictures;   // opened files by stored name
  std::map<QString, QImage> composed;   // status icons by the stored name of their picture
  // Opens started ahead on a worker, by stored name, until a caller takes the outcome.
  std::map<QString, std::shared_future<QImage>> opening;
};

Caches& State() {
  static Caches caches;
  return caches;
}

std::optional<QImage> Cached(const std::map<QString, QImage>& cache, const QString& name) {
  const auto found = cache.find(name);
  if (found == cache.end()) return std::nullopt;
  return found->second;
}

// Keeps picture unless another thread stored one first; returns the one kept, so that every
// caller shares the same picture.
QImage Keep(std::map<QString, QImage>& cache, const QString& name, const QImage& picture) {
  return cache.try_emplace(name, picture).first->second;
}

QImage Opened(const Opener& opener, const QString& name) {
  const QImage opened = opener ? opener(name) : OpenShipped(name);
  if (opened.isNull()) return {};
  return opened.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage Picture(const QString& name) {
  Caches& state = State();
  Opener opener;
  std::shared_future<QImage> ahead;
  {
    std::lock_guard lock(state.mutex);
    if (auto cached = Cached(state.pictures, name)) return *cached;
    opener = state.opener;
    if (const auto found = state.opening.find(name); found != state.opening.end()) {
      ahead = found->second;
      state.opening.erase(found);
    }
  }
  // An open started ahead is waited for rather than done a second time; its failure (a null
  // picture or an exception) is this call's.
  const QImage picture = ahead.valid() ? ahead.get() : Opened(opener, name);
  if (picture.isNull()) return {};
  std::lock_guard lock(state.mutex);
  return Keep(state.pictures, name, picture);
}

void OpenAhead(const QString& name) {
  Caches& state = State();
  std::lock_guard lock(state.mutex);
  if (state.pictures.count(name) || state.opening.count(name)) return;
  state.opening.emplace(name, std::async(std::launch::async, &Opened, state.opener, name).share());
}

QImage Composed(const QString& name, QImage (*mask)()) {
  Caches& state = State();
  {
    std::lock_guard lock(state.mutex);
    if (auto cached = Cached(state.composed, name)) return *cached;
  }
  QImage picture = Picture(name);
  if (picture.isNull()) throw NilObjectException(QStringLiteral("Cannot open the picture ") + name);
  const QImage maskPicture = mask();
  if (maskPicture.isNull()) return picture;
  // The copy detaches from the plain picture kept under the same name.
  ThemeFiles::SetAlpha(picture, ThemeFiles::MaskToAlpha(maskPicture));
  std::lock_guard lock(state.mutex);
  return Keep(state.composed, name, picture);
}

QCursor Magnifier(const QString& name) {
  const QImage picture = Picture(name);
  if (picture.isNull()) return QCursor(Qt::ArrowCursor);
  return QCursor(QPixmap::fromImage(picture), kMagnifierHotSpot, kMagnifierHotSpot);
}

}  // namespace

void SetOpener(Opener opener) {
  Caches& state = State();
  std::lock_guard lock(state.mutex);
  state.opener = std::move(opener);
  state.opening.clear();
  state.pictures.clear();
  state.composed.clear();
}

QImage ReadPng(const QString& path) {
  // A reader that may detect the format asks every image plug-in first, loading them all.
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

QImage OpenShipped(const QString& name) {
  InitAppResources();
  // Every shipped picture is a PNG, read so before the first window shows.
  return ReadPng(QStringLiteral(":/Resources/") + name);
}

QImage PicAbout() { return Picture(QStringLiteral("PicAbout")); }
QImage PicIcon() { return Picture(QStringLiteral("PicIcon")); }
void OpenPicIconAhead() { OpenAhead(QStringLiteral("PicIcon")); }
QImage PicLock() { return Picture(QStringLiteral(" PicLock.png")); }
QImage PicUnLock() { return Picture(QStringLiteral(" PicUnLock.png")); }
QImage OrvelFilePicSearch() { return Picture(QStringLiteral("PicSearch.png")); }
QImage OrvelFilePicNotFound() { return ::OrvelFilePicNotFound(); }
QImage OrvelFilePicComputer() { return ::OrvelFilePicComputer(); }
QImage PicLBRowImg() { return Picture(QStringLiteral("PicLBRowImg.png")); }
QImage PicButtonUp() { return Picture(QStringLiteral("PicButtonUp.png")); }
QImage PicButtonBack() { return Picture(QStringLiteral("PicButtonBack.png")); }
QImage PicButtonPrev() { return Picture(QStringLiteral("PicButtonPrev.png")); }
QImage PicButtonSingle() { return Picture(QStringLiteral("PicButtonSingle.png")); }
QImage PicButtonSingle2() { return Picture(QStringLiteral("PicButtonSingle2.png")); }
QImage PicButtonMulti() { return Picture(QStringLiteral("PicButtonMulti.png")); }
QImage PicButtonMulti2() { return Picture(QStringLiteral("PicButtonMulti2.png")); }
QImage PicTbBack() { return Picture(QStringLiteral("PicTbBack")); }
QImage PicTbPrev() { return Picture(QStringLiteral("PicTbPrev")); }
QImage PicTbSingle() { return Picture(QStringLiteral("PicTbSingle")); }
QImage PicTbMulti() { return Picture(QStringLiteral("PicTbMulti")); }

QImage RenamerUI_ImgInfo() { return Composed(QStringLiteral("RenamerUI_ImgInfo.png"), &RenamerUI_ImgInfoMask); }
QImage RenamerUI_ImgWarn() { return Composed(QStringLiteral("warn.png"), &RenamerUI_ImgWarnMask); }
QImage RenamerUI_ImgStop() { return Composed(QStringLiteral("stop.png"), &RenamerUI_ImgStopMask); }
QImage RenamerUI_ImgOk() { return Composed(QStringLiteral("ok.png"), &RenamerUI_ImgOkMask); }
QImage RenamerUI_ImgInfo16() {
  return Composed(QStringLiteral("RenamerUI_ImgInfo16.png"), &RenamerUI_ImgInfo16Mask);
}
QImage RenamerUI_ImgWarn16() {
  return Composed(QStringLiteral("RenamerUI_ImgWarn16.png"), &RenamerUI_ImgWarn16Mask);
}
QImage RenamerUI_ImgStop16() {
  return Composed(QStringLiteral("RenamerUI_ImgStop16.png"), &RenamerUI_ImgStop16Mask);
}
QImage RenamerUI_ImgOK16() { return Composed(QStringLiteral("RenamerUI_ImgOK16.png"), &RenamerUI_ImgOK16Mask); }

QImage RenamerUI_ImgInfoMask() { return Picture(QStringLiteral("RenamerUI_ImgInfoMask.png")); }
QImage RenamerUI_ImgWarnMask() { return Picture(QStringLiteral("warn_mask.png")); }
QImage RenamerUI_ImgStopMask() { return Picture(QStringLiteral("stop_mask.png")); }
QImage RenamerUI_ImgOkMask() { return Picture(QStringLiteral("ok_mask.png")); }
QImage RenamerUI_ImgInfo16Mask() { return Picture(QStringLiteral("RenamerUI_ImgInfo16Mask.png")); }
QImage RenamerUI_ImgWarn16Mask() { return Picture(QStringLiteral("RenamerUI_ImgWarn16Mask.png")); }
QImage RenamerUI_ImgStop16Mask() { return Picture(QStringLiteral("RenamerUI_ImgStop16Mask.png")); }
QImage RenamerUI_ImgOK16Mask() { return Picture(QStringLiteral("RenamerUI_ImgOK16Mask.png")); }

std::optional<QCursor> HandCURS() { return std::nullopt; }
std::optional<QCursor> GravCURS() { return std::nullopt; }
std::optional<QCursor> CrossCURS() { return std::nullopt; }

QCursor MagnifyLargerCursor() { return Magnifier(QStringLiteral("CurMagnifyLarger.png")); }
QCursor MagnifySmallerCursor() { return Magnifier(QStringLiteral("CurMagnifySmaller.png")); }

}  // namespace AppResources
