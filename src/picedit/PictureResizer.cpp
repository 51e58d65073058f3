/*
 * Works out how large a picture becomes under a resizing rule and draws it at that size onto a new
 * image. Resize and Preview share one drawing routine, which takes a canvas size and an image size
 * from GetSizeFor, checks them with IsValid, then allocates the result, shrinks the source
 * beforehand where needed and paints. The preview's scale is applied only after that check, so
 * both refuse the same sizes. The remaining methods turn the rule into a signed dictionary or its
 * text and back.
 */
#include "picedit/PictureResizer.h"

#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/Numbers.h"

#include <QColorSpace>
#include <QPainter>

#include <algorithm>

namespace {

const QString kRuleSender = QStringLiteral("PictureResizer");

// Adds 0.5 and truncates; NaN and huge values saturate instead of wrapping.
int64_t Rounded(double value) { return Numbers::ToInt64(value + 0.5); }

void LogUnreadable(const std::exception& e) {
  ErrMng::LogError(kRuleSender, QStringLiteral("Invalid archived string : ") + Exceptions::Message(e));
}

// A picture whose memory could not be had.
void LogNoPicture(int64_t width, int64_t height) {
  ErrMng::LogError(kRuleSender, QStringLiteral("Cant create new picture: Width=%1,Height=%2").arg(width).arg(height));
}

}  // namespace

PictureResizer::PictureResizer(double width, double height, eResizeMethod method, eUnit unit, eClipMethod clip)
    : ResizeMethod(method), Width(width), Height(height), Unit(unit), ClipMethod(clip) {}

PictureResizer PictureResizer::CreateMaxPixelResizer(int64_t maxWidth, int64_t maxHeight, bool onlyCondense) {
  (void)onlyCondense;
  PictureResizer rule;
  rule.Width = double(maxWidth);
  rule.Height = double(maxHeight);
  rule.ResizeMethod = eResizeMethod::MaxBox;
  rule.ClipMethod = eClipMethod::Trim;
  rule.Unit = eUnit::Pixel;
  return rule;
}

// Works in real numbers and rounds only at the end. With MaxBox, a 400 x 300 picture and a 200 x
// 190 pixel box give s = min(0.5, 0.633) = 0.5 and an image of 200 x 150; Trim makes the canvas
// the same, without it the canvas stays 200 x 190. With MinBox, s is 0.633 and the image 253 x
// 190.
void PictureResizer::GetSizeFor(const QImage& picture, Coordinates::sSize& canvas, Coordinates::sSize& image) const {
  if (picture.isNull()) return;
  const double pw = picture.width();
  const double ph = picture.height();
  double tw = 0, th = 0;
  switch (Unit) {
    case eUnit::Percent:
      tw = pw * Width * 0.01;
      th = ph * Height * 0.01;
      break;
    case eUnit::Pixel:
      tw = Width;
      th = Height;
      break;
  }
  // The zeros matter for values cast from an archive: an unknown Unit or ResizeMethod matches no
  // case, the sizes stay 0, and Draw refuses them.
  double iw = 0, ih = 0, cw = 0, ch = 0;
  switch (ResizeMethod) {
    case eResizeMethod::FitInBox:
      iw = cw = tw;
      ih = ch = th;
      break;
    case eResizeMethod::MaxBox:
    case eResizeMethod::MinBox: {
      const bool fitInside = ResizeMethod == eResizeMethod::MaxBox;
      const double s = fitInside ? std::min(tw / pw, th / ph) : std::max(tw / pw, th / ph);
      iw = pw * s;
      ih = ph * s;
      // Trim acts only with MaxBox and Extend only with MinBox; in other pairings the canvas stays
      // the box.
      const bool canvasIsImage = ClipMethod == (fitInside ? eClipMethod::Trim : eClipMethod::Extend);
      cw = canvasIsImage ? iw : tw;
      ch = canvasIsImage ? ih : th;
      break;
    }
  }
  // A very thin picture can round to nothing: 1000 x 1 fitted inside 100 x 100 has a height of
  // 0.1, which becomes 0 and fails IsValid.
  canvas = Coordinates::sSize{Rounded(cw), Rounded(ch)};
  image = Coordinates::sSize{Rounded(iw), Rounded(ih)};
}

bool PictureResizer::IsValid(const Coordinates::sSize& canvas, const Coordinates::sSize& image) {
  // The image has no upper limit here because only the canvas is allocated; whatever part of the
  // image exceeds it is cut off.
  return canvas.w >= 1 && canvas.w <= kMaxSide && canvas.h >= 1 && canvas.h <= kMaxSide && image.w >= 1 &&
         image.h >= 1;
}

QImage PictureResizer::Resize(const QImage& picture) const { return Draw(picture, 1.0); }

QImage PictureResizer::Preview(const QImage& picture, double scale) const { return Draw(picture, scale); }

QImage PictureResizer::Draw(const QImage& picture, double scale) const {
  if (picture.isNull()) return QImage();
  Coordinates::sSize canvas, image;
  GetSizeFor(picture, canvas, image);
  // Must come before the allocation and before side(), whose plain cast to int relies on a canvas
  // within 1..kMaxSide.
  if (!IsValid(canvas, image)) {
    ErrMng::LogError(kRuleSender, QStringLiteral("Invalid Size : CSize=[") + Coordinates::SizeToString(canvas) +
                                  QStringLiteral("],ISize=[") + Coordinates::SizeToString(image) + QStringLiteral("]"));
    return QImage();
  }
  const auto side = [scale](int64_t length) {
    // The lower clamp keeps a strongly reduced preview drawable: a side of 300 at scale 0.001
    // rounds to 0 and becomes 1.
    return scale == 1.0 ? int(length) : int(std::clamp<int64_t>(Rounded(double(length) * scale), 1, kMaxSide));
  };
  const int width = side(canvas.w);
  const int height = side(canvas.h);
  // More than 8 bits a channel are resized, and kept, at 16 bits. A deep picture without alpha
  // that covers the whole canvas stays without: the smooth draw's 16-bit blend leaves an alpha a
  // few steps short of opaque on every pixel, which would make the picture half-transparent.
  const bool deep = picture.depth() >= 64 || picture.format() == QImage::Format_Grayscale16;
  // Compares the unscaled sizes, so a preview chooses the same format as the full result.
  const bool covered = image.w >= canvas.w && image.h >= canvas.h;
  const QImage::Format format = !deep                                    ? QImage::Format_ARGB32_Premultiplied
                                : !picture.hasAlphaChannel() && covered ? QImage::Format_RGBX64
                                                                         : QImage::Format_RGBA64_Premultiplied;
  QImage result(width, height, format);
  if (result.isNull()) {
    LogNoPicture(width, height);
    return QImage();
  }
  // A new QImage holds uninitialised pixels, and margins are not painted over later, so they must
  // be cleared here.
  result.fill(Qt::transparent);
  result.setColorSpace(picture.colorSpace());

  // Centred as real numbers: an odd difference puts the picture half a pixel off the grid.
  const QRectF target((canvas.w - image.w) * 0.5 * scale, (canvas.h - image.h) * 0.5 * scale, image.w * scale,
                      image.h * scale);
  QImage source = picture;
  // One side falling below half is enough. Each side of the intermediate picture is capped at the
  // source's own: 1000 x 1000 stretched to 100 x 2000 is first scaled to 100 x 1000, and drawImage
  // then does the enlarging.
  if (target.width() < picture.width() * 0.5 || target.height() < picture.height() * 0.5) {
    // Drawing straight down to a small fraction would skip source pixels; a smooth scale first
    // averages them.
    source = picture.scaled(std::max(1, int(std::min<double>(Rounded(target.width()), picture.width()))),
                            std::max(1, int(std::min<double>(Rounded(target.height()), picture.height()))),
                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (source.isNull()) {
      LogNoPicture(Rounded(target.width()), Rounded(target.height()));
      return QImage();
    }
  }
  QPainter painter(&result);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, source);
  return result;
}

std::shared_ptr<Dictionary> PictureResizer::ArchiveAsDict() const {
  auto dict = DictionaryServices::CreateSignedDict(*this);
  dict->SetValue(Variant("ClipMethod"), Variant(static_cast<int64_t>(ClipMethod)));
  dict->SetValue(Variant("ResizeMethod"), Variant(static_cast<int64_t>(ResizeMethod)));
  dict->SetValue(Variant("Unit"), Variant(static_cast<int64_t>(Unit)));
  dict->SetValue(Variant("Width"), Variant(Width));
  dict->SetValue(Variant("Height"), Variant(Height));
  dict->SetValue(Variant("OnlyCondense"), Variant(OnlyCondense));
  return dict;
}

void PictureResizer::InitWithArchiveDict(const std::shared_ptr<Dictionary>& dict) {
  try {
    // The signature is checked before the first assignment, so a dictionary of another class
    // leaves the rule untouched.
    if (!DictionaryServices::CheckSignedDict(dict, *this)) {
      ErrMng::LogError(kRuleSender, QStringLiteral("Invalid archived string."));
      return;
    }
    // Each value is stored as soon as it is read: a later failure keeps the earlier ones.
    ClipMethod = static_cast<eClipMethod>(dict->Value(Variant("ClipMethod")).ToInt64());
    ResizeMethod = static_cast<eResizeMethod>(dict->Value(Variant("ResizeMethod")).ToInt64());
    Unit = static_cast<eUnit>(dict->Value(Variant("Unit")).ToInt64());
    Width = dict->Value(Variant("Width")).ToDouble();
    Height = dict->Value(Variant("Height")).ToDouble();
    OnlyCondense = dict->Value(Variant("OnlyCondense")).ToBoolean();
  } catch (const std::exception& e) {
    LogUnreadable(e);
  }
}

QByteArray PictureResizer::Archive() { return DictionaryServices::Dictionary_Description(ArchiveAsDict()); }

// Parsing has its own try block: a text that cannot be parsed returns before the rule is touched,
// while failures of single keys are handled in InitWithArchiveDict.
void PictureResizer::InitWithArchive(const QByteArray& archive) {
  std::shared_ptr<Dictionary> dict;
  try {
    dict = DictionaryServices::Dictionary_InitDictWithArchive(archive);
  } catch (const std::exception& e) {
    LogUnreadable(e);
    return;
  }
  InitWithArchiveDict(dict);
}
