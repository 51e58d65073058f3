/*
 * Converts a style value to the type its caller wants. Simple readers fall back to a neutral
 * result (empty text, 0, false or black) when the held type has no conversion. The picture,
 * pattern and template readers give null for an empty or simple value but throw when it holds an
 * object of another kind.
 */
#include "themes/StyleValue.h"

#include "core/Exceptions.h"
#include "core/Numbers.h"
#include "themes/StyleVal.h"

#include <QLocale>

namespace StyleValueConv {
namespace {

// Which alternatives hold a picture, a pattern or a template.
constexpr std::size_t kPicture = 6, kPattern = 7, kTemplate = 8;

// Relies on the picture, pattern and template being the last alternatives of the variant; one
// added after them would count as an object too.
bool IsObject(const StyleValue& value) { return value.index() >= kPicture; }

[[noreturn]] void Mismatch(const char* wanted) {
  throw TypeMismatchException(QStringLiteral("style value is not a ") + QLatin1String(wanted));
}

}  // namespace

bool IsEmpty(const StyleValue& value) { return std::holds_alternative<std::monostate>(value); }

QString ToString(const StyleValue& value) {
  if (const auto* text = std::get_if<QString>(&value)) return *text;
  if (const auto* i = std::get_if<int64_t>(&value)) return QString::number(*i);
  // The shortest digits that read back as the same number: 0.1 gives "0.1", not a long tail of
  // digits.
  if (const auto* d = std::get_if<double>(&value)) return QString::number(*d, 'g', QLocale::FloatingPointShortest);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? QStringLiteral("1") : QStringLiteral("0");
  return {};
}

int64_t ToInteger(const StyleValue& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) return *i;
  if (const auto* d = std::get_if<double>(&value)) return Numbers::ToInt64(*d);
  if (const auto* text = std::get_if<QString>(&value)) return Numbers::ToInt64(StyleVal::Val(*text));
  if (const auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  if (const auto* c = std::get_if<QColor>(&value)) return ColorToInteger(*c);
  return 0;
}

// Unlike ToInteger, this has no case for a colour, which gives 0.
double ToDouble(const StyleValue& value) {
  if (const auto* d = std::get_if<double>(&value)) return *d;
  if (const auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
  if (const auto* text = std::get_if<QString>(&value)) return StyleVal::Val(*text);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
  return 0.0;
}

// Only a stored boolean counts: the integer 1 or the text "true" gives false, so the property has
// to be looked up with kTypeBoolean.
bool ToBoolean(const StyleValue& value) {
  if (const auto* b = std::get_if<bool>(&value)) return *b;
  return false;
}

// An integer is read in the layout of ColorToInteger; text is not parsed here and gives black.
QColor ToColor(const StyleValue& value) {
  if (const auto* c = std::get_if<QColor>(&value)) return *c;
  if (const auto* i = std::get_if<int64_t>(&value)) return IntegerToColor(*i);
  return QColor(0, 0, 0);
}

QImage ToPicture(const StyleValue& value) {
  if (const auto* picture = std::get_if<QImage>(&value)) return *picture;
  if (IsObject(value)) Mismatch("picture");
  return {};
}

std::shared_ptr<const ImagePatt> ToPattern(const StyleValue& value) {
  if (const auto* pattern = std::get_if<kPattern>(&value)) return *pattern;
  if (IsObject(value)) Mismatch("pattern");
  return nullptr;
}

std::shared_ptr<const ImageTemplate> ToTemplate(const StyleValue& value) {
  if (const auto* frame = std::get_if<kTemplate>(&value)) return *frame;
  if (IsObject(value)) Mismatch("template");
  return nullptr;
}

// The top byte holds transparency, not alpha, so an opaque colour is its plain RGB number: 238,
// 238, 238 gives 0xEEEEEE, or 15658734. The unsigned arithmetic keeps the result from going
// negative.
int64_t ColorToInteger(const QColor& color) {
  const QRgb rgb = color.rgba();
  const auto transparency = static_cast<uint32_t>(255 - qAlpha(rgb));
  return static_cast<int64_t>((transparency << 24) | (rgb & 0xFFFFFFu));
}

QColor IntegerToColor(int64_t value) {
  // Only the low 32 bits count. 0x80FF0000 has transparency 128 and becomes red with alpha 127.
  const auto bits = static_cast<uint32_t>(value);
  return QColor::fromRgba(qRgba(static_cast<int>((bits >> 16) & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                                static_cast<int>(bits & 0xFF), 255 - static_cast<int>(bits >> 24)));
}

}  // namespace StyleValueConv
