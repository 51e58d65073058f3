#pragma once
// The answer of a style lookup: empty (std::monostate) or one value of the kind that the
// lookup's type code reads. Values are immutable once made; patterns and templates are shared
// as const, so one answer may be used on several threads.
#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <variant>

class ImagePatt;
class ImageTemplate;

using StyleValue = std::variant<std::monostate, int64_t, double, QString, bool, QColor, QImage,
                                std::shared_ptr<const ImagePatt>, std::shared_ptr<const ImageTemplate>>;

// Reading a value as the kind an accessor wants. A property is cached under the type of its
// first read, so a later read through another accessor converts: numbers into each other
// (truncated and saturated), text into numbers (StyleVal::Val), numbers into decimal text,
// Booleans into 1 / 0, colours into integers and back through the archived 32-bit colour value
// (red in bits 16-23, transparency in the top byte). Every other pair gives the accessor's
// missing value, except that an object accessor meeting another kind of object throws
// TypeMismatchException.
namespace StyleValueConv {

bool IsEmpty(const StyleValue& value);
QString ToString(const StyleValue& value);
int64_t ToInteger(const StyleValue& value);
double ToDouble(const StyleValue& value);
bool ToBoolean(const StyleValue& value);
// Black when missing.
QColor ToColor(const StyleValue& value);
QImage ToPicture(const StyleValue& value);
std::shared_ptr<const ImagePatt> ToPattern(const StyleValue& value);
std::shared_ptr<const ImageTemplate> ToTemplate(const StyleValue& value);

// The archived 32-bit value of a colour and back.
int64_t ColorToInteger(const QColor& color);
QColor IntegerToColor(int64_t value);

}  // namespace StyleValueConv
