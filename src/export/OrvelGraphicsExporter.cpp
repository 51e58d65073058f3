/*
 * Builds a picture writer from a text that is either a format name or a settings string, and
 * writes pictures with it. One table ties the spellings of a format to its normalised name, and
 * type, codec number and extension are looked up by that name. SettingsBytes and ApplySettings are
 * the two directions of one fixed record and must change together. On writing, a picture passes
 * through Resize before it reaches PictureCodec, and EncodePicture turns a codec's exception into
 * false with a stored reason.
 */
#include "export/OrvelGraphicsExporter.h"

#include "export/PictureCodec.h"
#include "export/WinOrvelGraphicsExporterSettimgsWithResizer.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"

#include <QBuffer>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

struct FormatEntry {
  const char* name;  // normalised
  const char* type;
  int64_t code;
  const char* extension;
  bool supported;
  std::initializer_list<const char*> spellings;
};

// GIF is recognised by name but missing from SupportedFormats, so the constructor refuses it.
const FormatEntry kFormats[] = {
    {"public.png", "PNG", PictureCodec::kPng, "png", true, {"PNG", "PNGf"}},
    {"com.compuserve.gif", "GIF", PictureCodec::kGif, "gif", false, {"GIF", "GIFF"}},
    {"com.microsoft.bmp", "BMP", PictureCodec::kBmp, "bmp", true, {"BMP", "BMP ", "BMPf"}},
    {"public.jpeg", "JPEG", PictureCodec::kJpeg, "jpg", true, {"JPEG", "JFIF"}},
    {"public.tiff", "TIFF", PictureCodec::kTiff, "tif", true, {"TIFF"}},
};

// Finds normalised names only: "PNG" gives null until NormalizeFormatName has made it
// "public.png".
const FormatEntry* EntryOf(const QString& normalised) {
  for (const FormatEntry& entry : kFormats)
    if (normalised.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) return &entry;
  return nullptr;
}

const QByteArray kPrefix = QByteArrayLiteral("EXPORTER_SETTINGS");
constexpr int kNameSize = 64;

}  // namespace

// Empty text means TIFF. A known format name is accepted or refused as such, and only a text that
// names no format is tried as a settings string; whatever is left throws, so an exporter that
// exists has been given a format.
OrvelGraphicsExporter::OrvelGraphicsExporter(const QString& text) {
  if (text.isEmpty()) {
    format_ = QStringLiteral("public.tiff");
    return;
  }
  const QString normalised = NormalizeFormatName(text);
  if (!normalised.isEmpty()) {
    if (SupportedFormats(false).contains(normalised, Qt::CaseInsensitive)) {
      format_ = normalised;
      return;
    }
  } else {
    // One character per byte: a character beyond Latin-1 is no settings string.
    const bool bytes = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
    if (bytes && ApplySettings(text.toLatin1())) return;
  }
  throw UnsupportedFormatException(QStringLiteral("Format=[") + text + QStringLiteral("]"));
}

std::shared_ptr<OrvelGraphicsExporter> OrvelGraphicsExporter::GetOrvelGraphicsExporter(const QString& text) {
  return std::make_shared<OrvelGraphicsExporter>(text);
}

// A name already in normalised form comes back in the caller's own case, which is why later
// comparisons ignore case. Empty means unknown.
QString OrvelGraphicsExporter::NormalizeFormatName(const QString& name) {
  for (const FormatEntry& entry : kFormats) {
    if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) return name;
    for (const char* spelling : entry.spellings)
      if (name.compare(QLatin1String(spelling), Qt::CaseInsensitive) == 0) return QLatin1String(entry.name);
  }
  return {};
}

QString OrvelGraphicsExporter::NormalizeFormatName2Type(const QString& normalised) {
  const FormatEntry* entry = EntryOf(normalised);
  return entry ? QString::fromLatin1(entry->type) : QString();
}

// Answers -1 for a name the table lacks, since the codes themselves come from PictureCodec.
int64_t OrvelGraphicsExporter::FormatName2Id(const QString& normalised) {
  const FormatEntry* entry = EntryOf(normalised);
  return entry ? entry->code : -1;
}

QStringList OrvelGraphicsExporter::SupportedFormats(bool typeNames) {
  if (typeNames) return {"BMP", "JPEG", "PNG", "TIFF"};
  return {"com.microsoft.bmp", "public.jpeg", "public.png", "public.tiff"};
}

// The record is 98 bytes: 17 of prefix, 64 of name filled up with zero bytes, 8 of Quality, 8 of
// MaxSizePx and 1 flag. The numbers are little-endian on every machine, so a record can be read on
// another one.
QByteArray OrvelGraphicsExporter::SettingsBytes() const {
  QByteArray bytes = kPrefix;
  bytes += format_.toLatin1().left(kNameSize).leftJustified(kNameSize, '\0');
  char number[8];
  qToLittleEndian<qint64>(Quality, number);
  bytes.append(number, 8);
  qToLittleEndian<qint64>(MaxSizePx, number);
  bytes.append(number, 8);
  bytes.append(IsLimitMaxSizePx ? '\1' : '\0');
  return bytes;
}

bool OrvelGraphicsExporter::ApplySettings(const QByteArray& bytes) {
  // Anything but a whole record is refused rather than read past its end.
  if (bytes.size() != kSettingsSize) return false;
  // Only the prefix is compared without regard to case; nothing of the exporter has changed when
  // this check fails.
  if (bytes.left(kPrefix.size()).toUpper() != kPrefix) return false;
  const char* record = bytes.constData() + kPrefix.size();
  // A name that fills all 64 bytes has no zero at its end, so the length is limited to the field.
  const QByteArray name(record, static_cast<int>(qstrnlen(record, kNameSize)));
  SetFormat(QString::fromLatin1(name));
  // Counted from the end of the prefix, Quality starts at 64, MaxSizePx at 72 and the flag is byte
  // 80.
  Quality = qFromLittleEndian<qint64>(record + kNameSize);
  MaxSizePx = qFromLittleEndian<qint64>(record + kNameSize + 8);
  IsLimitMaxSizePx = record[kNameSize + 16] != 0;
  return true;
}

bool OrvelGraphicsExporter::RequestSettings(const QImage& preview, QWidget* parent) {
  // Without a dialog there is nothing to cancel, so this counts as confirmed.
  if (!HasSettingsDialog()) return true;
  WinOrvelGraphicsExporterSettimgsWithResizer dialog;
  OrvelGraphicsSettingBase& settings = dialog;
  return parent ? settings.ShowModalWithIn(parent, preview, *this) : settings.ShowModal(preview, *this);
}

QString OrvelGraphicsExporter::DefaultExtension() const {
  const FormatEntry* entry = EntryOf(format_);
  return entry ? QString::fromLatin1(entry->extension) : QString();
}

// Shrinks a picture so that its longer side is MaxSizePx: 3000 x 2000 with a limit of 1500 gives s
// = 0.5 and 1500 x 1000. Without a limit, or with one of 0 or less, the picture comes back as it
// is.
QImage OrvelGraphicsExporter::Resize(const QImage& picture) const {
  if (picture.isNull() || !IsLimitMaxSizePx || MaxSizePx <= 0) return picture;
  const double m = static_cast<double>(MaxSizePx);
  const int w = picture.width();
  const int h = picture.height();
  if (w <= m && h < m) return picture;
  const double s = std::min(m / w, m / h);
  // A very narrow picture keeps at least one pixel: 10000 x 3 limited to 1000 would otherwise get
  // a height of 0.
  const int width = std::max(1, static_cast<int>(w * s));
  const int height = std::max(1, static_cast<int>(h * s));
  // An opaque picture stays opaque: its copy carries no alpha channel either.
  const QImage::Format format = picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  QImage scaled = picture.convertToFormat(format).scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // A picture at its own size is still a new one, never the caller's.
  if (scaled.cacheKey() == picture.cacheKey()) scaled = scaled.copy();
  return scaled;
}

void OrvelGraphicsExporter::SavePictureTo(QIODevice& device, const QImage& picture,
                                          const PictureForm& form) const {
  // The limit applies only to what is written; the caller's picture keeps its size.
  PictureCodec::SaveTo(Resize(picture), device, FormatName2Id(format_), Quality, form);
}

// Adds to what bytes already holds. A null picture gives false with an empty failure_; a
// RuntimeException gives false with its message, and exceptions of other kinds pass through to the
// caller.
bool OrvelGraphicsExporter::EncodePicture(const QImage& picture, QByteArray& bytes, const PictureForm& form) {
  failure_.clear();
  if (picture.isNull()) return false;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::Append);
  try {
    SavePictureTo(buffer, picture, form);
    return true;
  } catch (const RuntimeException& e) {
    failure_ = e.Message();
    return false;
  }
}
