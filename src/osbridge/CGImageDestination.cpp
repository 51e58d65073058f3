#include "osbridge/CGImageDestination.h"

#include "core/ErrMng.h"
#include "core/MPicMng.h"
#include "core/TextFileIO.h"
#include "osbridge/DisplayColours.h"
#include "osbridge/PngEncoder.h"
#include "osbridge/TiffEncoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDateTime>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cmath>

#include <tiffio.h>

namespace OSLib {
namespace {

struct TypeFormat {
  const char* uti;
  const char* format;  // Qt's writer
};

constexpr TypeFormat kTypeFormats[] = {
    {"public.jpeg", "jpeg"},
    {"public.png", "png"},
    {"public.tiff", "tiff"},
    {"com.microsoft.bmp", "bmp"},
};

// key for a log line: control characters as \xNN.
QString Shown(const QString& key) {
  QString shown;
  for (const QChar c : key)
    shown += c.unicode() < 32 || c.unicode() == 127 ? QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'))
                                                    : QString(c);
  return shown;
}

// What a writer reads of a picture beside its pixels, from one picture to another of its size.
void TakeFacts(const QImage& from, QImage& to) {
  to.setDotsPerMeterX(from.dotsPerMeterX());
  to.setDotsPerMeterY(from.dotsPerMeterY());
  to.setDevicePixelRatio(from.devicePixelRatio());
  to.setColorSpace(from.colorSpace());
  for (const QString& key : from.textKeys()) to.setText(key, from.text(key));
}

using Resolution = PictureForm::Resolution;

TiffEncoder::Layout::Resolution TiffFields(const Resolution& resolution) {
  const int unit = resolution.unit == Resolution::Unit::Inch         ? RESUNIT_INCH
                   : resolution.unit == Resolution::Unit::Centimetre ? RESUNIT_CENTIMETER
                                                                     : RESUNIT_NONE;
  return {float(resolution.x), float(resolution.y), unit};
}

// A JFIF density holds whole numbers up to 65535: a ratio beyond them is scaled down to fit.
JpegEncoder::Density JfifDensity(const Resolution& resolution) {
  double x = resolution.x, y = resolution.y;
  if (resolution.unit == Resolution::Unit::None && std::max(x, y) > 65535) {
    const double scale = 65535 / std::max(x, y);
    x = std::max(1.0, x * scale);
    y = std::max(1.0, y * scale);
  }
  const int unit = resolution.unit == Resolution::Unit::Inch ? 1 : resolution.unit == Resolution::Unit::Centimetre ? 2 : 0;
  return {unit, int(std::min(std::round(x), 65535.0)), int(std::min(std::round(y), 65535.0))};
}

// A PNG's time of creation (its "Creation Time" text, in any of the forms writers use) or of its
// last change (tIME) as a TIFF's DateTime holds it; empty when it has neither, or none that reads
// as a time.
QByteArray TiffDateTime(const PictureForm& form, const QString& created) {
  QDateTime time;
  for (const Qt::DateFormat format : {Qt::RFC2822Date, Qt::ISODateWithMs, Qt::TextDate}) {
    if (time.isValid()) break;
    time = QDateTime::fromString(created.trimmed(), format);
  }
  if (!time.isValid()) time = QDateTime::fromString(created.trimmed(), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
  if (!time.isValid())
    for (const PictureForm::Chunk& chunk : form.pngChunks)
      if (chunk.type == "tIME" && chunk.data.size() == 7) {
        const auto at = [&chunk](int i) { return int(quint8(chunk.data[i])); };
        time = QDateTime(QDate(qFromBigEndian<quint16>(chunk.data.constData()), at(2), at(3)),
                         QTime(at(4), at(5), std::min(at(6), 59)), Qt::UTC);
      }
  return time.isValid() ? time.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1() : QByteArray();
}

// A file's describing texts (a PNG's, a JPEG's comment) in a TIFF's text fields: the title as the
// document's name, the author as the artist, the description, then the comment, then every text
// of another key or of a key already taken ("Source: ...") as the image's description, its
// software, copyright, and time of creation. Nothing for a TIFF's form: its own fields go with its
// EXIF.
std::vector<std::pair<uint32_t, QByteArray>> TiffTexts(const PictureForm& form) {
  if (form.tiff) return {};
  QString title, author, description, comment, software, copyright, created;
  QStringList others;
  for (const auto& [key, value] : form.Texts()) {
    QString* field = key == "Title"           ? &title
                     : key == "Author"        ? &author
                     : key == "Description"   ? &description
                     : key == "Comment"       ? &comment
                     : key == "Software"      ? &software
                     : key == "Copyright"     ? &copyright
                     : key == "Creation Time" ? &created
                                              : nullptr;
    // A key written again goes with the others, as the JPEG's comment keeps it too.
    if (field && field->isEmpty())
      *field = value;
    else if (!value.isEmpty() && !CGImageDestination::IsMetadataText(key))
      others << QString::fromLatin1(key) + QStringLiteral(": ") + value;
  }
  for (const QString& more : {comment, others.join(QLatin1Char('\n'))}) {
    if (description.isEmpty())
      description = more;
    else if (!more.isEmpty())
      description += QStringLiteral("\n\n") + more;
  }
  std::vector<std::pair<uint32_t, QByteArray>> texts;
  const auto add = [&texts](uint32_t tag, const QString& value) {
    if (!value.isEmpty()) texts.emplace_back(tag, value.toUtf8());
  };
  add(TIFFTAG_DOCUMENTNAME, title);
  add(TIFFTAG_IMAGEDESCRIPTION, description);
  add(TIFFTAG_SOFTWARE, software);
  add(TIFFTAG_DATETIME, QString::fromLatin1(TiffDateTime(form, created)));
  add(TIFFTAG_ARTIST, author);
  add(TIFFTAG_COPYRIGHT, copyright);
  return texts;
}

// A PNG's describing texts as a JPEG's comment: its comment as it is, the others after it, each
// on a line of its own under its key; a JPEG's own comment as it was. Nothing for another form
// (the picture's own texts go), empty for a PNG without such texts.
std::optional<QString> JpegComment(const PictureForm& form) {
  if (form.png.colourType < 0) {
    // Only a JPEG's form holds a comment among its texts (a TIFF's hold its text fields).
    for (const auto& [key, value] : form.texts)
      if (key == "Comment") return value;
    return std::nullopt;
  }
  static const char* const kDescribing[] = {"Title",     "Author", "Description", "Copyright", "Creation Time",
                                            "Software",  "Source", "Disclaimer",  "Warning"};
  QStringList lines;
  const auto texts = form.PngTexts();
  for (const auto& [key, value] : texts)
    if (key == "Comment" && !value.isEmpty()) lines << value;
  for (const char* wanted : kDescribing)
    for (const auto& [key, value] : texts)
      if (key == wanted && !value.isEmpty()) lines << QString::fromLatin1(key) + QStringLiteral(": ") + value;
  // Every other text too, in the file's order.
  for (const auto& [key, value] : texts)
    if (key != "Comment" && !value.isEmpty() && !CGImageDestination::IsMetadataText(key) &&
        std::none_of(std::begin(kDescribing), std::end(kDescribing), [&key = key](const char* known) { return key == known; }))
      lines << QString::fromLatin1(key) + QStringLiteral(": ") + value;
  return lines.join(QLatin1Char('\n'));
}

// A TIFF's white point and primaries as a PNG's cHRM: eight numbers in hundred-thousandths,
// white x and y, then red, green and blue; empty where the TIFF states neither whole or one lies
// outside what the chunk holds.
QByteArray ChromaticitiesChunk(const TiffEncoder::Layout& tiff) {
  if (tiff.whitePoint.size() != 2 || tiff.primaries.size() != 6) return {};
  std::vector<float> values = tiff.whitePoint;
  values.insert(values.end(), tiff.primaries.begin(), tiff.primaries.end());
  QByteArray data(qsizetype(values.size() * 4), '\0');
  for (size_t i = 0; i < values.size(); ++i) {
    if (!(values[i] >= 0 && values[i] <= 21474)) return {};
    qToBigEndian(quint32(std::lround(double(values[i]) * 100000)), data.data() + i * 4);
  }
  return data;
}

// A PNG's tIME data for when: year, month, day, hour, minute, second, in UTC.
QByteArray PngTime(const QDateTime& when) {
  const QDateTime utc = when.toUTC();
  QByteArray data(7, '\0');
  qToBigEndian(quint16(utc.date().year()), data.data());
  data[2] = char(utc.date().month());
  data[3] = char(utc.date().day());
  data[4] = char(utc.time().hour());
  data[5] = char(utc.time().minute());
  data[6] = char(utc.time().second());
  return data;
}

// form with a file's describing texts (a TIFF's fields, a JPEG's comment) among the chunks the PNG
// encoder writes as they are: tEXt where the text is Latin-1, else iTXt in UTF-8; and a TIFF's
// white point and primaries as a cHRM where they are all the picture says of its colours (no
// profile came with it). form itself for a PNG's form, whose own chunks go as they are.
PictureForm WithPngOwnChunks(const PictureForm& form, const QImage& picture) {
  if (form.png.colourType >= 0) {
    // The time of the last change is this write's: the pixels written may be another's now.
    if (!form.HasPngChunk("tIME")) return form;
    PictureForm now = form;
    for (PictureForm::Chunk& chunk : now.pngChunks)
      if (chunk.type == "tIME") chunk.data = PngTime(QDateTime::currentDateTimeUtc());
    return now;
  }
  const QByteArray chromaticities =
      form.tiff && !picture.colorSpace().isValid() ? ChromaticitiesChunk(*form.tiff) : QByteArray();
  if (form.texts.empty() && chromaticities.isEmpty()) return form;
  PictureForm with = form;
  if (!chromaticities.isEmpty()) with.pngChunks.push_back({"cHRM", chromaticities, PictureForm::Place::BeforePalette});
  for (const auto& [key, value] : form.texts) {
    const bool latin1 = std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x100 && c.unicode() != 0; });
    // An iTXt's key, then no compression, no language and no translated key.
    const QByteArray data = latin1 ? key + '\0' + value.toLatin1() : key + QByteArray(5, '\0') + value.toUtf8();
    with.pngChunks.push_back({latin1 ? QByteArray("tEXt") : QByteArray("iTXt"), data, PictureForm::Place::BeforeData});
  }
  return with;
}

}  // namespace

QStringList CGImageDestination::WritableTypes() {
  const QList<QByteArray> writers = QImageWriter::supportedImageFormats();
  QStringList types;
  for (const TypeFormat& type : kTypeFormats)
    if (writers.contains(type.format)) types << QString::fromLatin1(type.uti);
  return types;
}

QByteArray CGImageDestination::FormatForType(const QString& uti) {
  for (const TypeFormat& type : kTypeFormats)
    // The TIFF writer is a plug-in; without it the type cannot be written.
    if (uti == QLatin1String(type.uti))
      return QImageWriter::supportedImageFormats().contains(type.format) ? QByteArray(type.format) : QByteArray();
  return {};
}

QImage CGImageDestination::WithoutUnusedAlpha(const QImage& picture) {
  // Premultiplied or not, an opaque pixel holds the same colour bytes as its RGB32 (RGBX64) twin.
  QImage::Format without = QImage::Format_Invalid;
  switch (picture.format()) {
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_ARGB32: without = QImage::Format_RGB32; break;
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBA64: without = QImage::Format_RGBX64; break;
    default: return picture;
  }
  if (!MPicMng::IsOpaque(picture)) return picture;
  // A second look at the same bytes: reinterpreting a shared picture would copy every pixel
  // first. The view holds a reference to picture until it goes.
  auto* held = new QImage(picture);
  QImage opaque(held->constBits(), held->width(), held->height(), held->bytesPerLine(), without,
                [](void* info) { delete static_cast<QImage*>(info); }, held);
  TakeFacts(picture, opaque);
  return opaque;
}

bool CGImageDestination::IsMetadataText(const QByteArray& key) {
  return key.startsWith("Raw profile type ") || key == "XML:com.adobe.xmp";
}

QImage CGImageDestination::WithoutMetadataTexts(const QImage& picture) {
  const QStringList keys = picture.textKeys();
  if (std::none_of(keys.begin(), keys.end(), [](const QString& key) { return IsMetadataText(key.toLatin1()); }))
    return picture;
  // A second look at the same bytes, as WithoutUnusedAlpha makes, without those texts (a
  // picture's texts are only ever added to).
  auto* held = new QImage(picture);
  QImage bare(held->constBits(), held->width(), held->height(), held->bytesPerLine(), held->format(),
              [](void* info) { delete static_cast<QImage*>(info); }, held);
  if (picture.format() == QImage::Format_Indexed8 || picture.depth() == 1) bare.setColorTable(picture.colorTable());
  bare.setDotsPerMeterX(picture.dotsPerMeterX());
  bare.setDotsPerMeterY(picture.dotsPerMeterY());
  bare.setDevicePixelRatio(picture.devicePixelRatio());
  bare.setColorSpace(picture.colorSpace());
  for (const QString& key : keys)
    if (!IsMetadataText(key.toLatin1())) bare.setText(key, picture.text(key));
  return bare;
}

QImage CGImageDestination::ForFormat(const QImage& picture, const QByteArray& format) {
  // No profile goes with a BMP: its pixels would be read as sRGB, so they are made sRGB (as shown).
  const QImage written = format == "bmp" ? DisplayColours::ToShown(WithoutUnusedAlpha(picture))
                                         : WithoutUnusedAlpha(picture);
  if (!written.hasAlphaChannel() || (format != "jpeg" && format != "bmp")) return written;
  // Their writers would drop the alpha and show what lies under it (black where premultiplied).
  QImage flat(written.size(), QImage::Format_RGB32);
  TakeFacts(written, flat);
  flat.fill(Qt::white);
  QPainter painter(&flat);
  painter.drawImage(0, 0, written);
  return flat;
}

bool CGImageDestination::Encode(const QImage& image, const QByteArray& format, int quality, QIODevice& device,
                                QString* whyNot, int compression, const PictureForm& form) {
  QImage written = ForFormat(image, format);
  // Grey stays grey and a palette a palette where the pixels still fit; a JPEG holds no palette,
  // but the grey pixels of a grey file, whatever its format, go in its one grey component, and
  // so do those of a picture whose form says nothing of its colours (one from no file, as the
  // clipboard's), whichever path writes it.
  PictureForm greyJpeg;
  greyJpeg.colours = PictureForm::Colours::Grey;
  greyJpeg.depth = 8;
  const bool jpegOfGrey = format == "jpeg" && (form.colours == PictureForm::Colours::Grey ||
                                               form.colours == PictureForm::Colours::Unknown);
  if (format == "png" || format == "tiff" || jpegOfGrey) {
    QImage shaped = (jpegOfGrey && !form.IsKnown() ? greyJpeg : form).Shaped(written);
    if (shaped.cacheKey() != written.cacheKey()) {
      TakeFacts(written, shaped);
      written = shaped;
    }
  }
  if (format == "png") {
    QStringList leftOut;
    const bool encoded = PngEncoder::Encode(written, device, whyNot, &leftOut, WithPngOwnChunks(form, written));
    if (!encoded && whyNot) *whyNot = TextFileIO::ErrorText(*whyNot);
    for (const QString& key : leftOut)
      ErrMng::LogError(QStringLiteral("CGImageDestination"),
                       QStringLiteral("Text left out of the PNG: its key \"") + Shown(key) + QStringLiteral("\" cannot be written"));
    return encoded;
  }
  // The resolution the file states, in the new format's own fields.
  const std::optional<Resolution> resolution = form.ResolutionFor(written);
  if (format == "jpeg") {
    // Qt's writer cannot keep a source's chroma sampling.
    const int chosen = quality >= 0 ? quality : form.jpeg.quality > 0 ? form.jpeg.quality : kJpegQuality;
    JpegEncoder::Layout like = form.jpeg;
    // A JPEG without a JFIF header stays without one; any other gets the file's density. A
    // resolution given with the form has no EXIF to state it: the JFIF header does.
    if (like.density || (form.resolutionGiven && resolution))
      like.density = resolution ? JfifDensity(*resolution) : JpegEncoder::Density{};
    return JpegEncoder::Encode(written, device, chosen, like, whyNot, JpegComment(form));
  }
  if (format == "tiff") {
    // Settings that choose win; else the compression of the file replaced, else the default.
    const int chosen = compression == 0   ? COMPRESSION_NONE
                       : compression == 1 ? COMPRESSION_LZW
                       : form.tiff && form.tiff->compression != 0 ? form.tiff->compression
                                                                   : TiffEncoder::DefaultCompression();
    TiffEncoder::Layout like = form.tiff.value_or(TiffEncoder::Layout{});
    if (resolution) like.resolution = TiffFields(*resolution);
    like.texts = TiffTexts(form);
    return TiffEncoder::Encode(written, device, chosen, whyNot, like);
  }
  QImageWriter writer(&device, format);
  if (writer.write(written)) return true;
  if (whyNot) *whyNot = writer.errorString();
  return false;
}

}  // namespace OSLib
