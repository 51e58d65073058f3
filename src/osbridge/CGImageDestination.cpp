#include "osbridge/CGImageDestination.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/MPicMng.h"
#include "core/TextFileIO.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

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

QByteArray FormatForType(const QString& uti) {
  for (const TypeFormat& type : kTypeFormats)
    if (uti == QLatin1String(type.uti)) return type.format;
  return {};
}

// The zlib level and row filter of vips' own PNG writer: unfiltered rows deflate several times
// faster than libpng's adaptive choice, for files about a fifth larger.
constexpr int kPngCompression = 6;

struct PngSink {
  QIODevice* device;
  QString why;
};

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  if (sink->device->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length)) {
    sink->why = sink->device->errorString();
    png_error(png, "write failed");
  }
}

void PngFlush(png_structp) {}

void PngFailed(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  if (sink->why.isEmpty()) sink->why = QString::fromLatin1(message);
  png_longjmp(png, 1);
}

void PngWarned(png_structp, png_const_charp) {}

// The picture's rows as libpng takes them, and how: 8-bit or 16-bit grey, 16-bit RGB(A), or
// 8-bit RGB(A) from Qt's 32-bit B, G, R, A words; an opaque picture's unused channel is dropped.
struct PngRows {
  QImage image;
  int colourType;
  int depth;
  bool bgr;
  bool filler;
};

PngRows RowsFor(const QImage& picture) {
  switch (picture.format()) {
    case QImage::Format_Grayscale8: return {picture, PNG_COLOR_TYPE_GRAY, 8, false, false};
    case QImage::Format_Grayscale16: return {picture, PNG_COLOR_TYPE_GRAY, 16, false, false};
    case QImage::Format_RGBX64: return {picture, PNG_COLOR_TYPE_RGB, 16, false, true};
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
      return {picture.convertToFormat(QImage::Format_RGBA64), PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false};
    default: break;
  }
  if (picture.hasAlphaChannel())
    return {picture.convertToFormat(QImage::Format_ARGB32), PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false};
  return {picture.convertToFormat(QImage::Format_RGB32), PNG_COLOR_TYPE_RGB, 8, true, true};
}

// Whether libpng writes key as it is: 1 to 79 Latin-1 characters, printable ones (no control
// character, no no-break space) with single spaces between words. libpng rewrites any other key
// with a warning, and fails the whole picture when nothing of the key is left. The keyword of
// every text chunk is Latin-1, so a key beyond it has no place either.
bool PngTakesKey(const QString& key) {
  constexpr qsizetype kLongestKey = 79;
  if (key.isEmpty() || key.size() > kLongestKey || key.front() == u' ' || key.back() == u' ') return false;
  for (qsizetype i = 0; i < key.size(); ++i) {
    const char16_t c = key[i].unicode();
    if (c == u' ' ? key[i - 1] == u' ' : c < 33 || (c > 126 && c < 161) || c > 255) return false;
  }
  return true;
}

// key for a log line: control characters as \xNN.
QString Shown(const QString& key) {
  QString shown;
  for (const QChar c : key)
    shown += c.unicode() < 32 || c.unicode() == 127 ? QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'))
                                                    : QString(c);
  return shown;
}

// The chunks Qt's writer gives a picture besides its rows: colour profile, resolution, and the
// texts whose keys a PNG holds as they are.
struct PngChunks {
  QByteArray profile;
  QByteArray profileName;
  int dotsPerMeterX;
  int dotsPerMeterY;
  std::vector<QByteArray> keys;
  std::vector<QByteArray> values;
  std::vector<png_text> texts;  // pointing into keys and values

  explicit PngChunks(const QImage& picture)
      : dotsPerMeterX(picture.dotsPerMeterX()), dotsPerMeterY(picture.dotsPerMeterY()) {
    const QColorSpace colourSpace = picture.colorSpace();
    if (colourSpace.isValid()) {
      profile = colourSpace.iccProfile();
      profileName = colourSpace.description().toLatin1();
      if (profileName.isEmpty()) profileName = QByteArrayLiteral("Custom");
    }
    for (const QString& key : picture.textKeys()) {
      const QString value = picture.text(key);
      if (value.isEmpty()) continue;
      if (!PngTakesKey(key)) {
        ErrMng::LogError(QStringLiteral("CGImageDestination"), QStringLiteral("Text left out of the PNG: its key \"") +
                                                                   Shown(key) + QStringLiteral("\" cannot be written"));
        continue;
      }
      const bool latin1 = std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x100; });
      keys.push_back(key.toLatin1());
      values.push_back(latin1 ? value.toLatin1() : value.toUtf8());
      png_text text{};
      if (latin1) {
        text.compression = values.back().size() > 40 ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
        text.text_length = size_t(values.back().size());
      } else {
        text.compression = PNG_ITXT_COMPRESSION_NONE;
        text.itxt_length = size_t(values.back().size());
      }
      texts.push_back(text);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
      texts[i].key = keys[i].data();
      texts[i].text = values[i].data();
    }
  }
};

// libpng reports a failure by a long jump back into this function, so nothing in it has a
// destructor: what the file needs is made by the caller.
bool WritePng(const PngRows& rows, PngChunks& chunks, PngSink& sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, PngFailed, PngWarned);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    sink.why = QStringLiteral("Out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, PngWrite, PngFlush);
  // A profile that does not fit the rows (an RGB one on grey) is left out, not the picture.
  png_set_benign_errors(png, 1);
  png_set_compression_level(png, kPngCompression);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, png_uint_32(rows.image.width()), png_uint_32(rows.image.height()), rows.depth,
               rows.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (!chunks.profile.isEmpty())
    png_set_iCCP(png, info, chunks.profileName.constData(), PNG_COMPRESSION_TYPE_BASE,
                 reinterpret_cast<png_const_bytep>(chunks.profile.constData()), png_uint_32(chunks.profile.size()));
  if (chunks.dotsPerMeterX > 0 || chunks.dotsPerMeterY > 0)
    png_set_pHYs(png, info, png_uint_32(chunks.dotsPerMeterX), png_uint_32(chunks.dotsPerMeterY),
                 PNG_RESOLUTION_METER);
  if (!chunks.texts.empty()) png_set_text(png, info, chunks.texts.data(), int(chunks.texts.size()));
  png_write_info(png, info);
  // Qt's 32-bit words lie B, G, R, A in memory, and its 16-bit channels in the machine's order.
  if (rows.bgr) png_set_bgr(png);
  if (rows.filler) png_set_filler(png, 0, PNG_FILLER_AFTER);
  if (rows.depth == 16 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN) png_set_swap(png);
  for (int y = 0; y < rows.image.height(); ++y)
    png_write_row(png, const_cast<png_bytep>(rows.image.constScanLine(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Writes picture as PNG with the chunks Qt's writer gives it, at kPngCompression with unfiltered
// rows; false with the reason in whyNot.
bool EncodePng(const QImage& picture, QIODevice& device, QString* whyNot) {
  const PngRows rows = RowsFor(picture);
  PngSink sink{&device, {}};
  if (rows.image.isNull()) sink.why = QStringLiteral("Image is empty");
  PngChunks chunks(picture);
  if (!rows.image.isNull() && WritePng(rows, chunks, sink)) return true;
  if (whyNot) *whyNot = sink.why;
  return false;
}

// What a writer reads of a picture beside its pixels, from one picture to another of its size.
void TakeFacts(const QImage& from, QImage& to) {
  to.setDotsPerMeterX(from.dotsPerMeterX());
  to.setDotsPerMeterY(from.dotsPerMeterY());
  to.setDevicePixelRatio(from.devicePixelRatio());
  to.setColorSpace(from.colorSpace());
  for (const QString& key : from.textKeys()) to.setText(key, from.text(key));
}

}  // namespace

QStringList CGImageDestination::WritableTypes() {
  const QList<QByteArray> writers = QImageWriter::supportedImageFormats();
  QStringList types;
  for (const TypeFormat& type : kTypeFormats)
    if (writers.contains(type.format)) types << QString::fromLatin1(type.uti);
  return types;
}

std::shared_ptr<CGImageDestination> CGImageDestination::CGImageDestinationCreateWithURL(const QUrl& url,
                                                                                       const QString& uti) {
  if (url.isEmpty()) throw NilObjectException(QStringLiteral("CGImageDestinationCreateWithURL: nil url"));
  const QByteArray format = FormatForType(uti);
  if (format.isEmpty() || !url.isLocalFile()) return nullptr;
  // The TIFF writer is a plug-in; without it the type cannot be written.
  if (!QImageWriter::supportedImageFormats().contains(format)) return nullptr;
  // toLocalFile would decode the path as UTF-8 and lose bytes that are not.
  const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  return std::make_shared<CGImageDestination>(std::filesystem::path(path.toStdString()), format);
}

void CGImageDestination::CGImageDestinationAddImage(const CGImageRef& image,
                                                    const std::shared_ptr<Dictionary>& properties) {
  image_ = image;
  propertyQuality_.reset();
  compression_ = -1;
  if (!properties) return;
  const Variant quality = properties->Lookup(QStringLiteral("Quality"), Variant());
  if (quality.IsNumber()) propertyQuality_ = static_cast<int>(std::clamp<int64_t>(quality.ToInt64(), 0, 100));
  const Variant compression = properties->Lookup(QStringLiteral("Compression"), Variant());
  if (compression.IsNumber()) compression_ = compression.ToInt64() == 1 ? 1 : 0;
}

QImage CGImageDestination::WithoutUnusedAlpha(const QImage& picture) {
  // Premultiplied or not, an opaque pixel holds the same colour bytes as its RGB32 twin.
  if (picture.format() != QImage::Format_ARGB32_Premultiplied && picture.format() != QImage::Format_ARGB32)
    return picture;
  if (!MPicMng::IsOpaque(picture)) return picture;
  // A second look at the same bytes: reinterpreting a shared picture would copy every pixel
  // first. The view holds a reference to picture until it goes.
  auto* held = new QImage(picture);
  QImage opaque(held->constBits(), held->width(), held->height(), held->bytesPerLine(), QImage::Format_RGB32,
                [](void* info) { delete static_cast<QImage*>(info); }, held);
  TakeFacts(picture, opaque);
  return opaque;
}

QImage CGImageDestination::ForFormat(const QImage& picture, const QByteArray& format) {
  const QImage written = WithoutUnusedAlpha(picture);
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
                                QString* whyNot, int compression) {
  const QImage written = ForFormat(image, format);
  if (format == "png") return EncodePng(written, device, whyNot);
  QImageWriter writer(&device, format);
  if (format == "jpeg") writer.setQuality(quality < 0 ? kJpegQuality : quality);
  if (format == "tiff" && compression >= 0) writer.setCompression(compression);
  if (writer.write(written)) return true;
  if (whyNot) *whyNot = writer.errorString();
  return false;
}

bool CGImageDestination::CGImageDestinationFinalize() {
  const auto fail = [this](const QString& why) {
    ErrMng::LogError(QStringLiteral("CGImageDestination"),
                     QStringLiteral("Cannot write ") + TextFileIO::PathText(path_) + " -- " + why);
    failure_ = why;
    return false;
  };
  failure_.clear();
  if (image_.IsNil()) return fail(QStringLiteral("no image"));
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  QString whyNotEncoded;
  if (!Encode(image_.GetPointer(), format_, propertyQuality_.value_or(quality_), buffer, &whyNotEncoded, compression_))
    return fail(whyNotEncoded);
  try {
    QString whyNot;
    if (!TextFileIO::WriteAtomic(path_, encoded, &whyNot)) return fail(whyNot);
  } catch (const RuntimeException& e) {
    // A write that failed half-way: the system's reason rather than the whole log text.
    return fail(e.ErrorNumber() != 0 ? TextFileIO::ErrnoText(e.ErrorNumber()) : e.Message());
  } catch (const std::exception& e) {
    return fail(Exceptions::Message(e));
  }
  return true;
}

}  // namespace OSLib
