#include "osbridge/OSLib.h"

#include "core/DecodeStop.h"
#include "core/ErrMng.h"
#include "core/MPicMng.h"
#include "core/TextFileIO.h"
#include "core/TypeExchanger.h"
#include "messages/MC.h"
#include "osbridge/DisplayColours.h"
#include "osbridge/FileFacts.h"
#include "osbridge/ImageMetadata.h"
#include "osbridge/JpegDecoder.h"
#include "osbridge/MDItem.h"
#include "osbridge/PictureFile.h"
#include "osbridge/PictureForm.h"
#include "osbridge/PictureRead.h"
#include "osbridge/PictureTurn.h"
#include "osbridge/PngDecoder.h"
#include "osbridge/VolumeFacts.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <new>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace OSLib {
namespace {

QString DisplayPath(const fs::path& item) { return QFile::decodeName(item.c_str()); }

bool IsReadableItem(const fs::path& item) {
  return !item.empty() && FileFacts::Exists(item) && !FileFacts::IsDirectory(item);
}

int64_t PictureBytes(const QSize& size) { return int64_t{4} * size.width() * size.height(); }

// The size the reader's file declares when its picture is beyond the decoding cap; invalid for
// a picture within it or a file that declares none.
QSize OversizeOf(QImageReader& reader) {
  const QSize declared = PictureRead::DeclaredSize(reader);
  return declared.isValid() && PictureBytes(declared) > MPicMng::kMaxPictureBytes ? declared : QSize();
}

// Sets the reader of a readable item up for one upright decode: no automatic turn, the decoding
// cap. False when it reads no picture, and for one whose declared size is beyond the cap (logged).
bool ReadyToDecode(PictureFile& file, const fs::path& item) {
  if (!file.IsOpen()) return false;
  QImageReader& reader = file.Reader();
  reader.setAutoTransform(false);
  if (!reader.canRead()) return false;
  if (const QSize declared = OversizeOf(reader); declared.isValid()) {
    ErrMng::LogError(QStringLiteral("OSLib"), QStringLiteral("Picture is too large to open: %1x%2 %3")
                                                  .arg(declared.width())
                                                  .arg(declared.height())
                                                  .arg(DisplayPath(item)));
    return false;
  }
  return true;
}

}  // namespace

int BitsPerSample(QImage::Format format) {
  switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return 1;
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
      return 16;
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
      return 32;
    default:
      return 8;
  }
}

QString DecoderReason(const QString& words) {
  if (words.isEmpty()) return {};
  static const QRegularExpression kEndsEarly(QStringLiteral("premature end|ends? before|end of (file|data)|truncated"),
                                             QRegularExpression::CaseInsensitiveOption);
  const QString reason = kEndsEarly.match(words).hasMatch() ? MC::Msg_Picture_EndsEarly() : MC::Msg_Picture_DataBroken();
  return MC::FillMsg(MC::Msg_ReasonWithDetail(), reason, words);
}

namespace {

// Qt's reader's failure as the user is told it: the catalogue's reason for its kind of failure
// first, Qt's own words (English) as detail.
QString ReaderReason(const QImageReader& reader) {
  const QString words = reader.errorString();
  const auto told = [&words](const QString& reason) { return MC::FillMsg(MC::Msg_ReasonWithDetail(), reason, words); };
  switch (reader.error()) {
    case QImageReader::UnsupportedFormatError: return told(MC::Msg_Picture_UnknownFormat());
    case QImageReader::FileNotFoundError: return told(MC::Msg_FileNotFound());
    case QImageReader::DeviceError: return told(MC::Msg_Picture_CannotRead());
    default: return DecoderReason(words);
  }
}

// A picture shown although its file is damaged: logged with the file, and its reason kept in
// damage when asked for.
void NoteDamage(const QString& fault, const fs::path& item, QString* damage) {
  ErrMng::LogError(QStringLiteral("OSLib"), QStringLiteral("Picture is damaged: %1 %2").arg(fault, DisplayPath(item)));
  if (damage) *damage = DecoderReason(fault);
}

// The reader's picture; null when it failed. What is not whole is logged with the file.
QImage Decode(QImageReader& reader, const fs::path& item, QString* damage) {
  PictureRead::Decoded decoded = PictureRead::Read(reader);
  if (decoded.state == PictureRead::Decoded::State::Failed)
    ErrMng::LogError(QStringLiteral("OSLib"),
                     QStringLiteral("Picture cannot be decoded: %1 %2").arg(decoded.fault, DisplayPath(item)));
  else if (decoded.state == PictureRead::Decoded::State::Damaged)
    NoteDamage(decoded.fault, item, damage);
  return decoded.picture;
}

// The stored picture turned upright by the EXIF orientation (2-8), into a new picture of its
// format, a run of rows at a time.
QImage Upright(const QImage& stored, int64_t orientation) {
  if (orientation < 2 || orientation > 8) return stored;
  return PictureTurn::Turned(stored, int(orientation));
}

// The decoded picture in its EditFormat at 72 dots per inch, like every picture the program
// makes; its colour space kept.
QImage Kept(const QImage& decoded) {
  QImage picture = decoded.convertToFormat(EditFormat(decoded));
  if (picture.isNull()) return {};
  constexpr int kDotsPerMeter72 = 2835;
  picture.setDotsPerMeterX(kDotsPerMeter72);
  picture.setDotsPerMeterY(kDotsPerMeter72);
  return picture;
}

// JPEG straight into the upright picture; nothing when the file needs the general decoder.
std::optional<QImage> DecodeJpeg(const fs::path& item, int64_t orientation, QString* damage) {
  JpegDecoder decoder(item);
  const JpegDecoder::Status header = decoder.ReadHeader();
  if (header == JpegDecoder::Status::NotHandled) return std::nullopt;
  if (header == JpegDecoder::Status::Failed) return QImage();
  const QColorSpace space = DisplayColours::FromIcc(decoder.IccProfile());
  const QSize size = PictureTurn::UprightSize(decoder.Size(), int(orientation));
  // The decoder writes every pixel (white where a cut file ends).
  QImage picture = MPicMng::NewMPictureToOverwrite(size.width(), size.height());
  if (decoder.ReadUprightInto(picture, int(orientation)) != JpegDecoder::Status::Ok) return QImage();
  if (decoder.Damaged()) NoteDamage(decoder.Fault(), item, damage);
  // The pixels stay the file's own; the colour space they are in goes with them (DisplayColours).
  picture.setColorSpace(space);
  return picture;
}

QImage DecodeGeneral(QImageReader& reader, const fs::path& item, bool transparent, QString* damage) {
  const QImage decoded = Decode(reader, item, damage);
  if (decoded.isNull()) return {};
  if (transparent) return Kept(decoded);
  // What shows through a partly transparent pixel mixes with the white in the colours it is shown
  // in, as the viewer mixes it with its background: blended in the file's own (linear light, a
  // wide gamut), the mix would come out another colour once converted. An opaque picture keeps
  // its values and its colour space; whoever shows it converts it.
  const bool seeThrough = decoded.hasAlphaChannel() && DisplayColours::NeedsConversion(decoded.colorSpace()) &&
                          !MPicMng::IsOpaque(decoded);
  const QImage laid = seeThrough ? DisplayColours::ToShown(decoded) : decoded;
  QImage picture = MPicMng::NewMPicture(decoded.width(), decoded.height(), 32, 1, 1, false);
  {
    QPainter painter(&picture);
    painter.drawImage(0, 0, laid);
  }
  picture.setColorSpace(laid.colorSpace());
  return picture;
}


bool IsGray(QImage::Format format) {
  return format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16 ||
         format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

Variant Group(const std::shared_ptr<Dictionary>& group, bool nested) {
  if (nested) return Variant(group);
  return Variant(QStringLiteral("(Dictionary)"));
}

// The upright picture of the file, laid on white unless transparent.
QImage OpenUpright(const fs::path& item, bool transparent, QString* damage) {
  if (!IsReadableItem(item)) return {};
  PictureFile file(item);
  if (!ReadyToDecode(file, item)) return {};
  const int64_t orientation = ImageMetadata::Orientation(item);
  // A JPEG is turned while it decodes; other pictures after. A JPEG the direct decoder gives up
  // on (some damaged or cut files) still gets the general decoder, which shows what it can.
  if (file.Reader().format() == "jpeg")
    if (std::optional<QImage> jpeg = DecodeJpeg(item, orientation, damage); jpeg && !jpeg->isNull()) return *jpeg;
  // A decode stopped (DecodeStop) is tried no further: nobody waits for its picture.
  if (DecodeStop::Requested()) return {};
  const QImage picture = DecodeGeneral(file.Reader(), item, transparent, damage);
  if (picture.isNull() || DecodeStop::Requested()) return {};
  return Upright(picture, orientation);
}

}  // namespace

QImage::Format EditFormat(const QImage& decoded) {
  const QImage::Format format = decoded.format();
  const bool alpha = decoded.hasAlphaChannel();
  if (decoded.depth() >= 64 || format == QImage::Format_Grayscale16) {
    if (format == QImage::Format_RGBA64_Premultiplied) return format;
    return alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64;
  }
  if (format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied) return format;
  return alpha ? QImage::Format_ARGB32 : QImage::Format_ARGB32_Premultiplied;
}

QImage OpenAsPictureByCoreGraphics(const fs::path& item) { return OpenUpright(item, false, nullptr); }

QImage OpenAsPictureWithAlpha(const fs::path& item, QString* damage) { return OpenUpright(item, true, damage); }

std::optional<bool> OpensAsPicture(const fs::path& item) {
  return VolumeFacts::Ask<bool>(item, "opens as a picture", [item] {
    if (!IsReadableItem(item)) return false;
    PictureFile file(item);
    return ReadyToDecode(file, item);
  });
}

bool CanOpenAsPicture(const fs::path& item) { return OpensAsPicture(item).value_or(false); }

namespace {

// No picture format holds a picture in fewer bytes (a one-pixel PBM).
constexpr off_t kShortestPicture = 8;

// The system's reason why the item cannot be opened as a file to read (it is missing, a link
// that leads nowhere, a folder, or not the user's to read), or that it is a pipe, a socket or a
// device; empty when it can.
QString SystemRefusal(const fs::path& item) {
  PictureFile::Kind kind = PictureFile::Kind::Unopened;
  const int fd = PictureFile::OpenRegular(item, kind);
  switch (kind) {
    case PictureFile::Kind::Regular: ::close(fd); return {};
    case PictureFile::Kind::Folder: return TextFileIO::ErrnoText(EISDIR);
    case PictureFile::Kind::Special: return MC::Msg_Picture_SpecialFile();
    case PictureFile::Kind::Unopened: return TextFileIO::ErrnoText(errno);
  }
  return {};
}

// The catalogue's "cannot open as a picture" with the reason: a file too short to hold any
// picture is said to be so, whatever a reader made of it; else words, when there are any.
QString CannotOpen(const fs::path& item, const QString& words = {}) {
  QString why = words;
  struct stat facts {};
  if (::stat(item.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_size < kShortestPicture)
    why = facts.st_size == 0 ? MC::Msg_Picture_EmptyFile() : MC::Msg_Picture_TooShort();
  const QString cannot = MC::Msg_ExchangeFormat_CannotOpen();
  return why.isEmpty() ? cannot : cannot + QStringLiteral(": ") + why;
}

}  // namespace

namespace {

QString WhyCannotOpenAsPictureNow(const fs::path& item) {
  if (!IsReadableItem(item)) return CannotOpen(item, SystemRefusal(item));
  PictureFile file(item);
  if (!file.IsOpen()) return CannotOpen(item, SystemRefusal(item));
  QImageReader& reader = file.Reader();
  if (!reader.canRead()) return CannotOpen(item, ReaderReason(reader));
  if (const QSize declared = OversizeOf(reader); declared.isValid()) {
    // Both in the limit's unit, so that a size just over it reads as more.
    const auto shown = [](int64_t bytes) { return TypeExchanger::TCast_MakeSizeStrInUnitOf(bytes, MPicMng::kMaxPictureBytes); };
    return MC::FillMsg(MC::Msg_Picture_TooLarge(),
                       QStringLiteral("%1×%2（%3）")
                           .arg(declared.width())
                           .arg(declared.height())
                           .arg(shown(PictureBytes(declared))),
                       shown(MPicMng::kMaxPictureBytes));
  }
  return CannotOpen(item);
}

}  // namespace

QString WhyCannotOpenAsPicture(const fs::path& item) {
  // A volume that does not answer the main thread is told as the system tells a read that
  // timed out.
  return VolumeFacts::Ask<QString>(item, "why not a picture", [item] { return WhyCannotOpenAsPictureNow(item); })
      .value_or(MC::Msg_ExchangeFormat_CannotOpen() + QStringLiteral(": ") + TextFileIO::ErrnoText(ETIMEDOUT));
}

namespace {

QString WhyNoPictureNow(const fs::path& item) {
  const QString cannot = MC::Msg_ExchangeFormat_CannotOpen();
  try {
    if (!IsReadableItem(item)) return WhyCannotOpenAsPicture(item);
    PictureFile file(item);
    if (!file.IsOpen() || !ReadyToDecode(file, item)) return WhyCannotOpenAsPicture(item);
    QImageReader& reader = file.Reader();
    // The general decoder decides: the direct JPEG decoder hands what it gives up on to it.
    const QByteArray format = reader.format();
    const PictureRead::Decoded decoded = PictureRead::Read(reader);
    if (decoded.state != PictureRead::Decoded::State::Failed) return {};
    const QString words = format == "png" && reader.device() ? PngDecoder::Failure(*reader.device()) : QString();
    if (!words.isEmpty()) return CannotOpen(item, DecoderReason(words));
    // A failure of Qt's reader itself is told by its kind; one of the program's own decoders
    // (PNG, TIFF, a cut BMP) leaves the reader without an error and has words of its own.
    if (reader.error() != QImageReader::UnknownError || decoded.fault.isEmpty())
      return CannotOpen(item, ReaderReason(reader));
    return CannotOpen(item, DecoderReason(decoded.fault));
  } catch (const std::exception& e) {
    return cannot + QStringLiteral(": ") + ErrMng::ExceptionText(e);
  }
}

}  // namespace

QString WhyNoPicture(const fs::path& item) {
  // Decoded again: on a volume that may not answer, on that volume's thread; an answer that does
  // not come in time is told as a read that timed out, as WhyCannotOpenAsPicture tells it.
  return VolumeFacts::Ask<QString>(item, "why no picture", [item] { return WhyNoPictureNow(item); })
      .value_or(MC::Msg_ExchangeFormat_CannotOpen() + QStringLiteral(": ") + TextFileIO::ErrnoText(ETIMEDOUT));
}

QString WhyNotOpened(const fs::path& item) {
  const QString why = WhyNoPicture(item);
  return why.isEmpty() ? MC::Msg_ExchangeFormat_CannotOpen() : why;
}

namespace {

// A JPEG's damage shows only in its data: it is decoded at an eighth of its size, which reads all
// of the data for a fraction of a whole decode's work.
QString JpegDamage(const fs::path& item) {
  JpegDecoder decoder(item);
  if (decoder.ReadHeader() != JpegDecoder::Status::Ok) return {};
  if (decoder.ScaleToCover(QSize(1, 1), JpegDecoder::Steps::Eighths) != JpegDecoder::Status::Ok) return {};
  QImage picture = JpegDecoder::NewPicture(decoder.Size());
  // No room to look is no answer: the caller must not take it for a whole file.
  if (picture.isNull()) throw std::bad_alloc();
  if (decoder.ReadInto(picture) != JpegDecoder::Status::Ok || !decoder.Damaged()) return {};
  return decoder.Fault();
}

QString CheckDamage(const fs::path& item) {
  if (!IsReadableItem(item)) return {};
  PictureFile file(item);
  if (!ReadyToDecode(file, item)) return {};
  if (file.Reader().format() == "jpeg") return DecoderReason(JpegDamage(item));
  return DecoderReason(PictureRead::StructuralDamage(file.Reader()));
}

std::atomic<DamageCheck> damageCheck{nullptr};

}  // namespace

void SetDamageCheckForTest(DamageCheck check) { damageCheck = check; }

QString WhyDamaged(const fs::path& item, bool* notChecked) {
  if (notChecked) *notChecked = false;
  try {
    const DamageCheck check = damageCheck.load();
    return check ? check(item) : CheckDamage(item);
  } catch (const std::exception& e) {
    // Guards a write over the file: a check that could not be made refuses it.
    ErrMng::LogError(QStringLiteral("OSLib"),
                     QStringLiteral("WhyDamaged: ") + ErrMng::ExceptionText(e) + QStringLiteral(" ") + DisplayPath(item));
    if (notChecked) *notChecked = true;
    return MC::FillMsg(MC::Msg_ReasonWithDetail(), MC::Msg_Picture_CannotCheck(), ErrMng::ExceptionText(e));
  }
}

QImage OpenAsPictureByFramework(const fs::path& item, QString* damage) {
  if (!IsReadableItem(item)) return {};
  PictureFile file(item);
  if (!ReadyToDecode(file, item)) return {};
  const QImage picture = Kept(Decode(file.Reader(), item, damage));
  if (picture.isNull()) return {};
  return Upright(picture, ImageMetadata::Orientation(item));
}

namespace {

std::shared_ptr<Dictionary> ImageSourcePropertiesNow(const fs::path& item, bool nested) {
  if (!IsReadableItem(item)) return nullptr;
  PictureFile file(item);
  if (!file.IsOpen()) return nullptr;
  QImageReader& reader = file.Reader();
  reader.setAutoTransform(false);
  if (!reader.canRead()) return nullptr;
  const QSize size = PictureRead::DeclaredSize(reader);
  if (!size.isValid()) return nullptr;
  const QImage::Format format = reader.imageFormat();
  const auto metadata = ImageMetadata::Read(item);

  auto result = Dictionary::Create();
  result->SetValue("PixelWidth", int64_t{size.width()});
  result->SetValue("PixelHeight", int64_t{size.height()});
  result->SetValue("Depth", int64_t{BitsPerSample(format)});
  result->SetValue("ColorModel", IsGray(format) ? "Gray" : "RGB");
  result->SetValue("HasAlpha", format != QImage::Format_Invalid && QImage::toPixelFormat(format).alphaUsage() ==
                                                                        QPixelFormat::UsesAlpha);
  // The resolution a write carries (the format's own fields, else the EXIF's) for the formats
  // whose form is read, the EXIF's for the others; none where the file states none in a unit (a
  // ratio alone is no number of dots per inch).
  std::optional<double> dpiX = metadata ? metadata->dpiX : std::nullopt, dpiY = metadata ? metadata->dpiY : std::nullopt;
  if (const PictureForm form = PictureForm::Of(item); form.IsKnown()) {
    dpiX = dpiY = std::nullopt;
    using Unit = PictureForm::Resolution::Unit;
    if (form.resolution && form.resolution->unit != Unit::None) {
      const double perInch = form.resolution->unit == Unit::Centimetre ? 2.54 : 1.0;
      dpiX = form.resolution->x * perInch;
      dpiY = form.resolution->y * perInch;
    }
  }
  if (dpiX && dpiY) {
    result->SetValue("DPIWidth", *dpiX);
    result->SetValue("DPIHeight", *dpiY);
  }
  if (!metadata) return result;
  if (metadata->orientation) result->SetValue("Orientation", *metadata->orientation);
  if (metadata->tiff) result->SetValue("{TIFF}", Group(metadata->tiff, nested));
  if (metadata->exif) result->SetValue("{Exif}", Group(metadata->exif, nested));
  if (metadata->gps) result->SetValue("{GPS}", Group(metadata->gps, nested));
  if (metadata->iptc) result->SetValue("{IPTC}", Group(metadata->iptc, nested));
  return result;
}

}  // namespace

std::shared_ptr<Dictionary> GetImageSourceCopyProperties(const fs::path& item, bool nested) {
  // Read from the file: on a volume that may not answer, the main thread gets what was read
  // last (none before the first answer).
  return VolumeFacts::Ask<std::shared_ptr<Dictionary>>(
             item, nested ? "image properties, nested" : "image properties",
             [item, nested] { return ImageSourcePropertiesNow(item, nested); })
      .value_or(nullptr);
}

std::shared_ptr<Dictionary> GetFileMetaDataProps(const fs::path& item, const QStringList& keys, bool displayNames) {
  if (item.empty() || !FileFacts::Exists(item)) return Dictionary::Create();
  return MDItem(item).RbGetAllAttributes(keys, displayNames);
}

QImage OpenAsPictureByQuickLook(const fs::path& item) {
  try {
    const auto properties = GetImageSourceCopyProperties(item, false);
    if (!properties || !properties->HasKey("PixelWidth") || !properties->HasKey("PixelHeight")) return {};
    return OpenAsPictureByCoreGraphics(item);
  } catch (...) {
    ErrMng::LogError(QStringLiteral("OSLib"),
                     QStringLiteral("OpenAsPictureByQuickLook: ") + ErrMng::ExceptionText(std::current_exception()));
    return {};
  }
}

}  // namespace OSLib
