#include "picwindows/PictureViewerStatus.h"

#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerPictureEditor.h"
#include "picwindows/PictureViewerSettings.h"

#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/MPicMng.h"
#include "core/MainThread.h"
#include "files/OrvelFile.h"
#include "files/ThumbnailMaker.h"
#include "messages/MC.h"
#include "osbridge/ImageMetadata.h"
#include "osbridge/JpegDecoder.h"
#include "osbridge/OSLib.h"
#include "osbridge/PictureFile.h"
#include "osbridge/PictureForm.h"
#include "osbridge/PictureTurn.h"
#include "osbridge/VolumeFacts.h"
#include "viewer/OpenFailures.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <exception>
#include <functional>
#include <future>
#include <utility>

namespace {

const QString kStatusSender = QStringLiteral("PictureViewerStatus");
constexpr int kThumbnailSide = 250;
// A picture above this many pixels is decoded on a worker while a stand-in shows first: below
// it the whole decode takes a few tens of milliseconds.
constexpr int64_t kDecodeLaterPixels = 4'000'000;

// The stored size and the format ("jpeg", ...) from the header alone; 0 x 0 when it cannot be
// read. Opened by its bytes: a name that is not UTF-8 must not be lost in a conversion. The main
// thread reads a file on a volume that may not answer through VolumeFacts: 0 x 0 until it answered.
QSize StoredHeaderSize(const std::filesystem::path& item, QByteArray* format) {
  using Header = std::pair<QSize, QByteArray>;
  const Header header = VolumeFacts::Ask<Header>(item, "stored size", [item] {
                          PictureFile picture(item);
                          if (!picture.IsOpen())
                            return Header{};
                          return Header{picture.Reader().size(), picture.Reader().format()};
                        }).value_or(Header{});
  if (!header.first.isValid())
    return {0, 0};
  if (format)
    *format = header.second;
  return header.first;
}

// Whether the main thread must not read item itself: it lies on a volume that may not answer.
bool ReadOnWorker(const std::filesystem::path& item) {
  return MainThread::IsMainThread() && VolumeFacts::MayNotAnswer(item);
}

// Whether a picture of that stored size is decoded on a worker.
bool IsDecodedLater(const QSize& stored) { return int64_t{stored.width()} * stored.height() > kDecodeLaterPixels; }

// Whether a picture of that format decodes at a reduced scale for a fraction of its whole decode
// (a JPEG): only such a file is decoded on the main thread for a stand-in or a tab's picture
// while its whole decode is on the worker. Any other format would be decoded whole a second time.
bool DecodesReduced(const QByteArray& format) { return format == "jpeg"; }

// The stand-in decoded ahead for the file about to open. Main thread.
struct AheadPreview {
  std::filesystem::path item;
  std::shared_future<QImage> picture;
  std::function<void()> stop;
  // Set by the worker as it starts: a decode still queued (behind another) is not waited for.
  std::shared_ptr<std::atomic<bool>> started;
};

AheadPreview& Ahead() {
  static AheadPreview ahead;
  return ahead;
}

// The stand-in decoded ahead for item, taken once: null for another file or one not started.
QImage TakeAheadPreview(const std::filesystem::path& item) {
  if (!Ahead().picture.valid())
    return {};
  const AheadPreview taken = std::exchange(Ahead(), AheadPreview{});
  if (taken.item != item.lexically_normal() || !taken.started->load()) {
    // Nobody else waits for it.
    taken.stop();
    return {};
  }
  return taken.picture.get();
}

// The size of the stand-in for a picture of size upright shown in box: fitted, never enlarged.
QSize FittedSize(const QSize& upright, const QSize& box) {
  return upright.width() <= box.width() && upright.height() <= box.height()
             ? upright
             : upright.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// source made into the stand-in for a picture of size upright shown in box. Null when source
// has fewer pixels than that.
QImage FittedFrom(const QImage& source, const QSize& upright, const QSize& box) {
  const QSize target = FittedSize(upright, box);
  if (source.isNull() || source.width() < target.width() || source.height() < target.height())
    return {};
  return source.size() == target ? source : source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A transparent stand-in for a picture of size upright shown in box: what the view shows until
// a picture without a cheap reduced decode is in.
QImage BlankFitted(const QSize& upright, const QSize& box) {
  QImage blank(FittedSize(upright, box), QImage::Format_ARGB32_Premultiplied);
  blank.fill(Qt::transparent);
  return blank;
}

// The raw bytes of a stored structure; a value that is no text of exactly the structure's
// length is damaged.
template <class T>
T StoredStructure(const std::shared_ptr<Dictionary>& dict, const QString& key) {
  const Variant value = dict->Value(key);
  T result;
  if (!value.IsText() || !Coordinates::FromBytes(value.ToText(), result))
    throw TypeMismatchException(key + QStringLiteral(" is not a stored structure"));
  return result;
}

}  // namespace

PictureViewerStatus::~PictureViewerStatus() { LogMng::AddToLog(kStatusSender, QStringLiteral("Closed")); }

QByteArray PictureViewerStatus::Archive() {
  std::shared_ptr<Dictionary> dict = DictionaryServices::CreateSignedDict(*this);
  // Without a file the value is nil, which the archive leaves out (and logs).
  dict->SetValue(QStringLiteral("File"), File ? Variant(File) : Variant());
  dict->SetValue(QStringLiteral("ImgSize"), ImgSize);
  dict->SetValue(QStringLiteral("InfoText"), InfoText);
  dict->SetValue(QStringLiteral("ScrollPosition"), Coordinates::ToBytes(ScrollPosition));
  dict->SetValue(QStringLiteral("Selection"), Coordinates::ToBytes(Selection));
  return DictionaryServices::Dictionary_Description(dict);
}

void PictureViewerStatus::InitWithArchive(const QByteArray& archive) {
  try {
    const std::shared_ptr<Dictionary> dict = DictionaryServices::InitSignedDictWithArchive(*this, archive);
    if (!dict)
      throw NilObjectException(QStringLiteral("not a dictionary archive"));
    const std::shared_ptr<Object> stored = dict->Lookup(QStringLiteral("File"), Variant()).ToObject();
    auto file = std::dynamic_pointer_cast<OrvelFile>(stored);
    if (stored && !file)
      throw TypeMismatchException(QStringLiteral("File is not a file item"));
    File = std::move(file);
    ImgSize = dict->Value(QStringLiteral("ImgSize")).ToDouble();
    InfoText = dict->Value(QStringLiteral("InfoText")).ToString();
    ScrollPosition = StoredStructure<Coordinates::sPoint>(dict, QStringLiteral("ScrollPosition"));
    Selection = StoredStructure<Coordinates::sRect>(dict, QStringLiteral("Selection"));
  } catch (const std::exception& e) {
    ErrMng::LogError(kStatusSender, QStringLiteral("アーカイブの展開に失敗しました: ") + ErrMng::ExceptionText(e));
  }
}

QImage PictureViewerStatus::GetThumbnail() {
  // Once the picture is asked for, the viewer paints the tab's picture from what it shows: the
  // file is not decoded once more for it. Before that, a picture that would be decoded whole
  // on the main thread only for the tab (a large one without a reduced decode) is taken from
  // the thumbnail cache alone.
  if (!Thumb && File) {
    QImage preview;
    if (!File->Exists())
      preview = File->Preview(kThumbnailSide, true, true);
    else if (Img || !IsDecodedCheaply(File->FolderItem()))
      preview = File->CachedPreview(kThumbnailSide);
    else
      preview = File->Preview(kThumbnailSide, true, true);
    if (!preview.isNull())
      Thumb = std::make_shared<QImage>(std::move(preview));
  }
  if (!Thumb)
    Thumb = std::make_shared<QImage>(MPicMng::NewMPicture(kThumbnailSide, kThumbnailSide, 32, 1, 1));
  return *Thumb;
}

void PictureViewerStatus::SetThumbnail(const QImage& picture) {
  Thumb = picture.isNull() ? nullptr : std::make_shared<QImage>(picture);
}

QString PictureViewerStatus::GetDisplayName() {
  if (!File) return MC::Msg_FileNotFound();
  const QString name = File->DisplayName();
  // A file gone from its place (deleted, in a trash, nowhere to be found) is said to be so.
  if (File->Exists()) return name;
  return name.isEmpty() ? MC::Msg_FileNotFound() : name + QStringLiteral(" (") + MC::Msg_FileNotFound() + QStringLiteral(")");
}

std::shared_ptr<EditablePicture> PictureViewerStatus::GetImg() {
  if (Img)
    return Img;
  if (!File)
    throw NilObjectException(QStringLiteral("PictureViewerStatus has no file"));
  const int64_t maxUndo = PictureViewerSettings::MaxUndoCount.load();
  if (File->Exists()) {
    const std::filesystem::path item = File->FolderItem();
    const QSize stored = StoredHeaderSize(item, nullptr);
    // The metadata is read for a large picture only; a small picture's decode reads it anyway.
    // Any picture on a volume that may not answer is decoded on the worker.
    if (IsDecodedLater(stored) || (ReadOnWorker(item) && !stored.isEmpty())) {
      const int orientation =
          VolumeFacts::Ask<int>(item, "orientation", [item] { return int(ImageMetadata::Orientation(item)); })
              .value_or(1);
      const QSize size = PictureTurn::UprightSize(stored, orientation);
      // The viewer showing this entry swaps the picture in once it is there; a decode that gave
      // nothing closes the tab with a word instead.
      // An open command running now tells what this decode finds with the rest of its files.
      auto damage = std::make_shared<QString>();
      auto form = std::make_shared<PictureForm>();
      auto landed = [self = weak_from_this(), damage, form, later = OpenFailures::Expect()] {
        OpenFailures told(later);
        // Told while a tab that cannot show its picture is still up: its window closing as the
        // last one would end the program before the user read why.
        bool toldYet = false;
        const auto tell = [&told, &toldYet] {
          if (!std::exchange(toldYet, true))
            told.Tell();
        };
        const std::shared_ptr<PictureViewerStatus> entry = self.lock();
        if (entry) {
          entry->DamageToTell = *damage;
          if (entry->Img) {
            entry->Img->ShownInPart = *damage;
            entry->Img->Form = *form;
          }
          if (!PictureViewerMng::CloseUnreadable(entry, tell)) {
            entry->ColourSpace = entry->Img->Picture(false).colorSpace();
            if (const auto viewer = PictureViewerMng::GetViewerFromStatus(entry))
              viewer->Redraw();
          }
        }
        tell();
      };
      // A tab closed before its picture came stops the decode (CPicture).
      PictureViewerMng::Decoding decoding = PictureViewerMng::OpenPictureLater(item, std::move(landed), damage, form);
      Img = std::make_shared<EditablePicture>(
          maxUndo, CPicture::Coming{std::move(decoding.picture), size, std::move(decoding.stop)}, item);
      return Img;
    }
  }
  QImage picture;
  QString damage;
  PictureForm form;
  if (File->Exists() && ReadOnWorker(File->FolderItem()))
    damage = OSLib::WhyCannotOpenAsPicture(File->FolderItem());  // its header did not come: not read here
  else if (File->Exists())
    picture = PictureViewerMng::OpenPicture(File->FolderItem(), &damage, &form);
  const bool read = !picture.isNull();
  SetImg(std::move(picture), std::move(damage), read ? std::optional(std::move(form)) : std::nullopt);
  return Img;
}

void PictureViewerStatus::SetImg(QImage picture, QString damage, std::optional<PictureForm> form) {
  if (!File)
    throw NilObjectException(QStringLiteral("PictureViewerStatus has no file"));
  ColourSpace = picture.colorSpace();
  // A file that is gone still names where its picture would come back from.
  std::filesystem::path item = File->FolderItem();
  if (item.empty())
    item = File->StoredTarget();
  Img = std::make_shared<EditablePicture>(PictureViewerSettings::MaxUndoCount.load(), std::move(picture), std::move(item));
  Img->ShownInPart = damage;
  Img->Form = std::move(form);
  DamageToTell = std::move(damage);
}

bool PictureViewerStatus::IsDecodedOnWorker(const std::filesystem::path& item) {
  // Any picture on a volume that may not answer is read off the main thread, as GetImg reads it.
  return ReadOnWorker(item) || IsDecodedLater(StoredHeaderSize(item, nullptr));
}

bool PictureViewerStatus::IsDecodedCheaply(const std::filesystem::path& item) {
  // No read on a volume that may not answer is cheap for the main thread.
  if (ReadOnWorker(item))
    return false;
  QByteArray format;
  const QSize stored = StoredHeaderSize(item, &format);
  return !IsDecodedLater(stored) || DecodesReduced(format);
}

QImage PictureViewerStatus::GetPreview(const QSize& box) {
  if (!Img || !Img->IsPictureComing() || !File || box.isEmpty()) {
    preview_ = previewSource_ = QImage();
    return {};
  }
  // Read back from its swap file: the state's own small copy, else the tab's thumbnail, scaled
  // until it is in. An undo or redo meanwhile brings another state, with its own copy.
  const bool fromSwap = Img->IsPictureComingFromSwap();
  const QImage small = fromSwap ? Img->SwapPreview() : QImage();
  const QImage swapSource = !small.isNull() ? small : Thumb ? *Thumb : QImage();
  if (preview_.isNull() || previewBox_ != box || (fromSwap && swapSource.cacheKey() != previewSourceKey_)) {
    const QSize upright(int(Img->Width()), int(Img->Height()));
    previewSourceKey_ = swapSource.cacheKey();
    if (fromSwap) {
      preview_ = !swapSource.isNull() ? swapSource.scaled(FittedSize(upright, box), Qt::IgnoreAspectRatio,
                                                          Qt::SmoothTransformation)
                                      : BlankFitted(upright, box);
    } else {
      const std::filesystem::path item = File->FolderItem();
      if (previewSource_.isNull())
        previewSource_ = TakeAheadPreview(item);
      preview_ = FittedFrom(previewSource_, upright, box);
      // A tab come back to on a volume that may not answer shows its thumbnail while its picture
      // is read again.
      if (preview_.isNull())
        preview_ = IsDecodedCheaply(item) ? ThumbnailMaker::Decode(item, box.width(), box.height())
                   : ReadOnWorker(item) && Thumb
                       ? Thumb->scaled(FittedSize(upright, box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       : BlankFitted(upright, box);
    }
    previewBox_ = box;
  }
  return preview_;
}

void PictureViewerStatus::DecodePreviewAhead(const std::filesystem::path& item) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen)
    return;
  const QSize box = screen->availableSize() * screen->devicePixelRatio();
  auto started = std::make_shared<std::atomic<bool>>(false);
  // The header is read on the worker too: the main thread goes on building the windows.
  auto decode = [item, box, started] {
    started->store(true);
    try {
      // The JPEG decoder opens by path: a pipe under the name would hold the worker for good.
      if (!PictureFile::IsRegularFile(item)) return QImage();
      JpegDecoder header(item);
      if (header.ReadHeader() != JpegDecoder::Status::Ok || !IsDecodedLater(header.Size()))
        return QImage();
      return ThumbnailMaker::DecodeCovering(item, box.width(), box.height());
    } catch (const std::exception& e) {
      ErrMng::LogError(kStatusSender, e);
      return QImage();
    }
  };
  PictureViewerMng::Decoding decoding = PictureViewerMng::DecodeLater(std::move(decode), nullptr);
  Ahead() = {item.lexically_normal(), std::move(decoding.picture), std::move(decoding.stop), std::move(started)};
}

QSize PictureViewerStatus::HeaderSize(const std::filesystem::path& item) {
  const QSize stored = StoredHeaderSize(item, nullptr);
  if (stored.isEmpty())
    return stored;
  return PictureTurn::UprightSize(stored, int(ImageMetadata::Orientation(item)));
}

void PictureViewerStatus::ReleaseImg() {
  if (Img)
    Img->Release();
}

bool PictureViewerStatus::ReadImgBackLater() {
  if (!Img)
    return false;
  return Img->ReadBackLater([weak = weak_from_this()](std::function<QImage()> read) {
    PictureViewerMng::Decoding decoding = PictureViewerMng::DecodeLater(std::move(read), [weak] {
      if (const std::shared_ptr<PictureViewerStatus> entry = weak.lock())
        if (const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::GetViewerFromStatus(entry))
          viewer->Redraw();
    });
    return std::make_pair(std::move(decoding.picture), std::move(decoding.stop));
  });
}

std::shared_ptr<PictureViewerPictureEditor> PictureViewerStatus::GetEditor() {
  if (!_Editor)
    _Editor = std::make_shared<PictureViewerPictureEditor>(shared_from_this());
  return _Editor;
}
