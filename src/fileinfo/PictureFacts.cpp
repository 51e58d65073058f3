#include "fileinfo/PictureFacts.h"

#include "core/Numbers.h"
#include "messages/MC.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <optional>

namespace PictureFacts {
namespace {

enum class Form {
  Text,          // the stored text, trimmed
  Count,         // a whole number as it stands
  Orientation,   // how the stored picture is turned or mirrored, in words
  Pixels,        // "4000 ピクセル"
  Dpi,           // "72 dpi"
  ColorModel,    // "RGB", or the catalogue's word for grey
  Presence,      // a flag: あり / なし
  Date,          // "2024:05:01 12:34:56" read as a date
  ExposureTime,  // "1/250 s"
  FNumber,       // "F2.8"
  Iso,           // "ISO 200"
  Bias,          // "+0.7 EV"
  FocalLength,   // "35.0 mm"
  FocalLength35, // "52 mm"
  Flash,         // fired or not, from the lowest bit
  WhiteBalance,  // automatic or manual
  Latitude,      // 35°40'12.3" N
  Longitude,
  Altitude,      // "12.3 m"
};

struct Row {
  const char* key;
  QString (*label)(const QString&);
  Form form;
};

const Row kTop[] = {
    {"PixelWidth", MC::FInfo_Width, Form::Pixels},
    {"PixelHeight", MC::FInfo_Height, Form::Pixels},
    {"DPIWidth", MC::FInfo_ResolutionH, Form::Dpi},
    {"DPIHeight", MC::FInfo_ResolutionV, Form::Dpi},
    {"Depth", MC::FInfo_BitDepth, Form::Count},
    {"ColorModel", MC::FInfo_ColorModel, Form::ColorModel},
    {"HasAlpha", MC::FInfo_Alpha, Form::Presence},
    {"Orientation", MC::FInfo_Orientation, Form::Orientation},
};

const Row kTiff[] = {
    {"Make", MC::FInfo_Make, Form::Text},
    {"Model", MC::FInfo_Model, Form::Text},
    {"Software", MC::FInfo_Software, Form::Text},
    {"DateTime", MC::FInfo_DateChanged, Form::Date},
    {"Artist", MC::FInfo_Artist, Form::Text},
    {"Copyright", MC::FInfo_Copyright, Form::Text},
    {"ImageDescription", MC::FInfo_Description, Form::Text},
};

const Row kExif[] = {
    {"DateTimeOriginal", MC::FInfo_DateTaken, Form::Date},
    {"DateTimeDigitized", MC::FInfo_DateDigitized, Form::Date},
    {"ExposureTime", MC::FInfo_ExposureTime, Form::ExposureTime},
    {"FNumber", MC::FInfo_FNumber, Form::FNumber},
    {"ISOSpeedRatings", MC::FInfo_ISO, Form::Iso},
    {"ExposureBiasValue", MC::FInfo_ExposureBias, Form::Bias},
    {"FocalLength", MC::FInfo_FocalLength, Form::FocalLength},
    {"FocalLengthIn35mmFilm", MC::FInfo_FocalLength35, Form::FocalLength35},
    {"Flash", MC::FInfo_Flash, Form::Flash},
    {"WhiteBalance", MC::FInfo_WhiteBalance, Form::WhiteBalance},
    {"LensModel", MC::FInfo_Lens, Form::Text},
};

const Row kGps[] = {
    {"GPSLatitude", MC::FInfo_Latitude, Form::Latitude},
    {"GPSLongitude", MC::FInfo_Longitude, Form::Longitude},
    {"GPSAltitude", MC::FInfo_Altitude, Form::Altitude},
};

const Row kIptc[] = {
    {"ObjectName", MC::FInfo_Description, Form::Text},
    {"Caption", MC::FInfo_Description, Form::Text},
    {"Keywords", MC::FInfo_Keywords, Form::Text},
    {"Byline", MC::FInfo_Artist, Form::Text},
    {"City", MC::FInfo_City, Form::Text},
    {"CountryName", MC::FInfo_Country, Form::Text},
    {"Copyright", MC::FInfo_Copyright, Form::Text},
};

// A number stored as a number, or as a text whose first word is one ("100 100" for two ISO
// values, "28/10" for a fraction the reader kept as text).
std::optional<double> Number(const Variant& value) {
  if (value.IsNumber()) return value.ToDouble();
  const QString text = value.ToString().trimmed().section(QLatin1Char(' '), 0, 0);
  if (text.contains(QLatin1Char('/'))) {
    bool okN = false, okD = false;
    const double n = text.section(QLatin1Char('/'), 0, 0).toDouble(&okN);
    const double d = text.section(QLatin1Char('/'), 1, 1).toDouble(&okD);
    if (okN && okD && d != 0) return n / d;
    return std::nullopt;
  }
  bool ok = false;
  const double n = text.toDouble(&ok);
  return ok ? std::optional<double>(n) : std::nullopt;
}

// The whole number nearest to n, halves away from zero; saturated at the limits, 0 for NaN.
int64_t Whole(double n) { return Numbers::ToInt64(std::round(n)); }

// The EXIF orientations 1 to 8 in words; empty for any other value.
QString OrientationText(int64_t orientation) {
  switch (orientation) {
    case 1: return MC::FInfo_OrientNormal();
    case 2: return MC::FInfo_OrientMirrorH();
    case 3: return MC::FInfo_OrientRotate180();
    case 4: return MC::FInfo_OrientMirrorV();
    case 5: return MC::FInfo_OrientMirrorHRotateLeft();
    case 6: return MC::FInfo_OrientRotateRight();
    case 7: return MC::FInfo_OrientMirrorHRotateRight();
    case 8: return MC::FInfo_OrientRotateLeft();
    default: return {};
  }
}

// Up to `decimals` decimals, without trailing zeros: 72 -> "72", 2.8 -> "2.8".
QString Short(double value, int decimals) {
  QString text = QString::number(value, 'f', decimals);
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  return text;
}

// Degrees, minutes and seconds as the reader gives them ("35/1 40/1 1230/100") and the
// hemisphere letter beside them.
QString Angle(const Variant& value, const Variant& reference) {
  const QStringList parts = value.ToString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (parts.size() != 3) return {};
  double dms[3] = {};
  for (int i = 0; i < 3; ++i) {
    const std::optional<double> n = Number(Variant(parts[i]));
    if (!n) return {};
    dms[i] = *n;
  }
  QString text = QStringLiteral("%1°%2′%3″").arg(Short(dms[0], 0), Short(dms[1], 0), Short(dms[2], 1));
  const QString hemisphere = reference.ToString().trimmed();
  if (!hemisphere.isEmpty()) text += QLatin1Char(' ') + hemisphere;
  return text;
}

// The value of one row; Nil when the stored value cannot be read in the row's form.
Variant Readable(const Row& row, const Dictionary& group) {
  const Variant value = group.Value(QString::fromLatin1(row.key));
  const std::optional<double> number = Number(value);
  const auto withNumber = [&](auto make) -> Variant { return number ? Variant(make(*number)) : Variant(); };
  switch (row.form) {
    case Form::Text: {
      const QString text = value.ToString().trimmed();
      return text.isEmpty() ? Variant() : Variant(text);
    }
    case Form::Count:
      return withNumber([](double n) { return QString::number(Whole(n)); });
    case Form::Orientation: {
      const QString text = number ? OrientationText(Whole(*number)) : QString();
      return text.isEmpty() ? Variant() : Variant(text);
    }
    case Form::Pixels:
      return withNumber([](double n) { return QString::number(Whole(n)) + QLatin1Char(' ') + MC::FInfo_Pixels(); });
    case Form::Dpi:
      return withNumber([](double n) { return Short(n, 1) + QStringLiteral(" dpi"); });
    case Form::ColorModel: {
      const QString model = value.ToString();
      if (model.isEmpty()) return {};
      return model == QLatin1String("Gray") ? MC::FInfo_Gray() : model;
    }
    case Form::Presence:
      if (value.Kind() != VarKind::Boolean) return {};
      return value.ToBoolean() ? MC::FInfo_Present() : MC::FInfo_Absent();
    case Form::Date: {
      const QDateTime date = QDateTime::fromString(value.ToString().trimmed(), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
      return date.isValid() ? Variant(date) : Variant();
    }
    case Form::ExposureTime: {
      const QString text = number ? ExposureTimeText(*number) : QString();
      return text.isEmpty() ? Variant() : Variant(text);
    }
    case Form::FNumber:
      return withNumber([](double n) { return QStringLiteral("F") + Short(n, 1); });
    case Form::Iso:
      return withNumber([](double n) { return QStringLiteral("ISO ") + QString::number(Whole(n)); });
    case Form::Bias:
      return withNumber([](double n) {
        const QString amount = Short(std::fabs(n), 1);
        return (amount == QLatin1String("0") ? amount : (n < 0 ? QStringLiteral("-") : QStringLiteral("+")) + amount) +
               QStringLiteral(" EV");
      });
    case Form::FocalLength:
      return withNumber([](double n) { return QString::number(n, 'f', 1) + QStringLiteral(" mm"); });
    case Form::FocalLength35:
      return withNumber([](double n) { return QString::number(Whole(n)) + QStringLiteral(" mm"); });
    case Form::Flash:
      return withNumber([](double n) { return (Whole(n) & 1) ? MC::FInfo_FlashFired() : MC::FInfo_FlashNotFired(); });
    case Form::WhiteBalance:
      return withNumber([](double n) { return Whole(n) == 1 ? MC::FInfo_Manual() : MC::FInfo_Auto(); });
    case Form::Latitude:
    case Form::Longitude: {
      const QString ref = row.form == Form::Latitude ? QStringLiteral("GPSLatitudeRef") : QStringLiteral("GPSLongitudeRef");
      const QString text = Angle(value, group.Lookup(ref, Variant()));
      return text.isEmpty() ? Variant() : Variant(text);
    }
    case Form::Altitude: {
      // Reference 1: below sea level.
      const bool below = group.Lookup(QStringLiteral("GPSAltitudeRef"), Variant()).ToString().trimmed() == QLatin1String("1");
      return withNumber([below](double n) { return Short(below ? -n : n, 1) + QStringLiteral(" m"); });
    }
  }
  return {};
}

template <size_t N>
std::shared_ptr<Dictionary> Rows(const Dictionary& group, const Row (&rows)[N]) {
  auto out = Dictionary::Create();
  for (const Row& row : rows) {
    if (!group.HasKey(QString::fromLatin1(row.key))) continue;
    const QString label = row.label({});
    if (out->HasKey(label)) continue;  // two tags for one fact: the first one stored wins
    const Variant value = Readable(row, group);
    if (value.Kind() != VarKind::Nil) out->SetValue(label, value);
  }
  return out;
}

}  // namespace

QString ExposureTimeText(double seconds) {
  if (!(seconds > 0) || std::isinf(seconds)) return {};
  // Shutters run from minutes to a few hundred-thousandths of a second; past either end the
  // value is shown as it is, in a form that keeps its size readable.
  constexpr double kShortest = 1e-6, kLongest = 1e6;
  if (seconds < kShortest || seconds > kLongest) return QString::number(seconds, 'g', 3) + QStringLiteral(" s");
  if (seconds < 1) {
    // A fraction of a second is shown as the shutter dial shows it when it is one.
    const double denominator = 1 / seconds;
    const double whole = std::round(denominator);
    if (whole >= 2 && std::fabs(denominator - whole) <= whole * 0.02)
      return QStringLiteral("1/%1 s").arg(Numbers::ToInt64(whole));
  }
  return Short(seconds, 1) + QStringLiteral(" s");
}

std::shared_ptr<Dictionary> Readable(const std::shared_ptr<Dictionary>& raw) {
  if (!raw) return nullptr;
  std::shared_ptr<Dictionary> out = Rows(*raw, kTop);
  const auto addGroup = [&](const char* key, auto& rows) {
    const std::shared_ptr<Dictionary> group = raw->Lookup(QString::fromLatin1(key), Variant()).ToDictionary();
    if (!group) return;
    std::shared_ptr<Dictionary> readable = Rows(*group, rows);
    if (readable->Count() > 0) out->SetValue(QString::fromLatin1(key), Variant(readable));
  };
  addGroup("{TIFF}", kTiff);
  addGroup("{Exif}", kExif);
  addGroup("{GPS}", kGps);
  addGroup("{IPTC}", kIptc);
  return out;
}

}  // namespace PictureFacts
