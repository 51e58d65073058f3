/*
 * Implements a value that holds one of twelve alternatives in a std::variant, and converts, orders
 * and compares it. The methods mostly branch on the storage index; Kind maps that index to the
 * separate, persisted kind number and merges model objects and windows into one kind. A conversion
 * that has no meaning for the held alternative ends in ThrowMismatch. Compare gives the sort order
 * and looks across number kinds, whereas operator== demands the same alternative, so Int32 1 and
 * Int64 1 compare as 0 yet are not equal.
 */
#include "core/Variant.h"

#include "core/Dictionary.h"
#include "core/Exceptions.h"
#include "core/MemoryUtil.h"
#include "core/Numbers.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QStringView>

#include <cmath>
#include <typeinfo>

namespace {

// Index of each alternative in Variant's storage, in declaration order.
enum Slot : size_t {
  // Must match the order of the types in Storage, since the constructors and the switches address
  // the alternatives by these numbers. They are not the kind numbers: text is slot 6 but kind 8.
  kNil, kInt32, kInt64, kSingle, kDouble, kDate, kText, kObject, kWindow, kBoolean, kColour, kArray
};

// Being noreturn, it can end a switch in a function that returns a value, with no return statement
// after it. The message carries the kind number, not the slot.
[[noreturn]] void ThrowMismatch(const Variant& v, const char* wanted) {
  throw TypeMismatchException(QStringLiteral("Variant of kind %1 cannot be used as %2")
                                  .arg(v.KindNumber())
                                  .arg(QLatin1String(wanted)));
}

QByteArray ShortestDouble(double value) {
  return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

// Meant for Int32, Int64 and Double: any kind other than Double is taken for an integer here, so
// Compare widens singles to Double before calling. Two integers are compared as int64, because a
// double would lose digits beyond 53 bits.
int CompareNumbers(const Variant& a, const Variant& b) {
  const bool aInt = a.Kind() != VarKind::Double;
  const bool bInt = b.Kind() != VarKind::Double;
  if (aInt && bInt) {
    const int64_t x = a.ToInt64(), y = b.ToInt64();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const double x = a.ToDouble(), y = b.ToDouble();
  // NaN sorts after every other number, so the order stays total.
  const bool xNan = std::isnan(x), yNan = std::isnan(y);
  // A NaN only in a gives 1, only in b gives -1, in both 0.
  if (xNan || yNan) return int(xNan) - int(yNan);
  if (x < y) return -1;
  if (x > y) return 1;
  // Equal as doubles; a large integer may still differ from the double nearest to it.
  if (aInt != bInt) {
    // Example: the integer 9007199254740993 converts to the double 9007199254740992, so the two
    // looked equal above; compared as integers they differ, and the integer sorts after the
    // double. c is seen from the integer's side, hence the sign change when b is the integer.
    const double d = aInt ? y : x;
    const int64_t i = aInt ? a.ToInt64() : b.ToInt64();
    // Casting a double outside the int64 range is undefined behaviour. The upper bound is
    // exclusive because 2^63 itself does not fit.
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
      const auto di = static_cast<int64_t>(d);
      const int c = i < di ? -1 : (i > di ? 1 : 0);
      return aInt ? c : -c;
    }
  }
  return 0;
}

// Case-insensitive code-point order: each code point is compared by its simple case folding.
int CompareTexts(const QByteArray& a, const QByteArray& b) {
  // Works on whole code points instead of UTF-16 units: a character beyond U+FFFF is a surrogate
  // pair in UTF-16 and would sort before U+E000 to U+FFFF.
  const QString sa = QString::fromUtf8(a), sb = QString::fromUtf8(b);
  const QList<uint> ua = sa.toUcs4(), ub = sb.toUcs4();
  const qsizetype n = std::min(ua.size(), ub.size());
  for (qsizetype i = 0; i < n; ++i) {
    const char32_t x = QChar::toCaseFolded(char32_t(ua[i]));
    const char32_t y = QChar::toCaseFolded(char32_t(ub[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // Reached when the common length matches after folding; the shorter text then goes first, "ab"
  // before "ABC".
  return ua.size() < ub.size() ? -1 : (ua.size() > ub.size() ? 1 : 0);
}

template <class T>
int Order(const T& x, const T& y) {
  return x < y ? -1 : (y < x ? 1 : 0);
}

}  // namespace

Variant::Variant() = default;
Variant::Variant(int32_t value) : value_(std::in_place_index<kInt32>, value) {}
Variant::Variant(int64_t value) : value_(std::in_place_index<kInt64>, value) {}
// Where int64_t is long, long long is a distinct type, and without this overload such an argument
// would be ambiguous among the numeric constructors.
Variant::Variant(long long value) : value_(std::in_place_index<kInt64>, int64_t(value)) {}
Variant::Variant(float value) : value_(std::in_place_index<kSingle>, value) {}
Variant::Variant(double value) : value_(std::in_place_index<kDouble>, value) {}
Variant::Variant(bool value) : value_(std::in_place_index<kBoolean>, value) {}
Variant::Variant(const QByteArray& text) : value_(std::in_place_index<kText>, text) {}
Variant::Variant(const char* utf8Text) : value_(std::in_place_index<kText>, QByteArray(utf8Text)) {}
Variant::Variant(const QString& text) : value_(std::in_place_index<kText>, text.toUtf8()) {}
// Copies of the variant share this one QDateTime; it is const, so no holder can change it for the
// others.
Variant::Variant(const QDateTime& date)
    : value_(std::in_place_index<kDate>, std::make_shared<const QDateTime>(date)) {}
Variant::Variant(const QColor& colour) : value_(std::in_place_index<kColour>, ColourValue{colour.rgba()}) {}
Variant::Variant(Qt::GlobalColor colour) : Variant(QColor(colour)) {}
Variant::Variant(std::shared_ptr<Object> object)
    : value_(std::in_place_index<kObject>, std::move(object)) {}
Variant::Variant(std::shared_ptr<VariantArray> array)
    : value_(std::in_place_index<kArray>, std::move(array)) {}

// QRgb is a plain unsigned int, so a constructor taking it could not tell a colour from a number.
Variant Variant::FromColour(QRgb argb) {
  Variant v;
  v.value_.emplace<kColour>(ColourValue{argb});
  return v;
}

Variant Variant::FromArray(VariantArray items) {
  return Variant(std::make_shared<VariantArray>(std::move(items)));
}

// Uses emplace because the constructor for raw pointers is deleted. A null window still yields the
// object kind, not nil.
Variant Variant::FromWindow(QObject* window) {
  Variant v;
  v.value_.emplace<kWindow>(window);
  return v;
}

Variant::Variant(const Variant& other) = default;
// The moved-from variant keeps its alternative; it does not turn into nil.
Variant::Variant(Variant&& other) noexcept = default;
Variant& Variant::operator=(const Variant& other) = default;
Variant& Variant::operator=(Variant&& other) noexcept = default;
Variant::~Variant() = default;

VarKind Variant::Kind() const {
  switch (value_.index()) {
    case kInt32: return VarKind::Int32;
    case kInt64: return VarKind::Int64;
    case kSingle: return VarKind::Single;
    case kDouble: return VarKind::Double;
    case kDate: return VarKind::Date;
    case kText: return VarKind::Text;
    // IsObject is therefore true for both. To tell them apart, note that ToObject gives null for a
    // window and ToWindow gives null for a model object.
    case kObject:
    case kWindow: return VarKind::Object;
    case kBoolean: return VarKind::Boolean;
    case kColour: return VarKind::Colour;
    case kArray: return VarKind::Array;
    default: return VarKind::Nil;
  }
}

bool Variant::IsNumber() const {
  const size_t i = value_.index();
  return i == kInt32 || i == kInt64 || i == kDouble;
}

int64_t Variant::ToInt64() const {
  switch (value_.index()) {
    case kNil: return 0;
    case kInt32: return std::get<kInt32>(value_);
    case kInt64: return std::get<kInt64>(value_);
    case kSingle: return Numbers::ToInt64(std::get<kSingle>(value_));
    case kDouble: return Numbers::ToInt64(std::get<kDouble>(value_));
    case kText: {
      // Integers in text stay exact beyond the 53 bits of a double.
      const QByteArray t = std::get<kText>(value_).trimmed();
      bool ok = false;
      // Succeeds only for a complete integer within range; "12.5" or "12abc" fails here and goes
      // on through Numbers::Val as a double.
      const qlonglong exact = t.toLongLong(&ok);
      if (ok) return exact;
      return Numbers::ToInt64(Numbers::Val(QString::fromUtf8(t)));
    }
    case kBoolean: return std::get<kBoolean>(value_) ? 1 : 0;
    case kColour: return std::get<kColour>(value_).argb;
    default: ThrowMismatch(*this, "a number");
  }
}

int32_t Variant::ToInt32() const {
  // Floating kinds go straight to the 32-bit conversion. The others are clamped below: the colour
  // 0xFF000000 is 4278190080 as an integer and comes out as 2147483647.
  if (value_.index() == kDouble || value_.index() == kSingle) return Numbers::ToInt32(ToDouble());
  const int64_t v = ToInt64();
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

double Variant::ToDouble() const {
  switch (value_.index()) {
    case kNil: return 0;
    case kInt32: return std::get<kInt32>(value_);
    case kInt64: return double(std::get<kInt64>(value_));
    case kSingle: return std::get<kSingle>(value_);
    case kDouble: return std::get<kDouble>(value_);
    case kText: return Numbers::Val(QString::fromUtf8(std::get<kText>(value_)));
    case kBoolean: return std::get<kBoolean>(value_) ? 1 : 0;
    case kColour: return std::get<kColour>(value_).argb;
    default: ThrowMismatch(*this, "a number");
  }
}

float Variant::ToSingle() const { return static_cast<float>(ToDouble()); }

bool Variant::ToBoolean() const {
  switch (value_.index()) {
    case kNil: return false;
    case kBoolean: return std::get<kBoolean>(value_);
    // Text is not read as a number here: "1" gives false, although ToInt64 gives 1 for it.
    // Surrounding whitespace is ignored.
    case kText: return std::get<kText>(value_).trimmed().compare("true", Qt::CaseInsensitive) == 0;
    case kInt32:
    case kInt64:
    case kSingle:
    case kDouble: return ToDouble() != 0 || ToInt64() != 0;
    default: ThrowMismatch(*this, "a Boolean");
  }
}

QByteArray Variant::ToText() const {
  switch (value_.index()) {
    case kNil: return {};
    case kInt32: return QByteArray::number(std::get<kInt32>(value_));
    case kInt64: return QByteArray::number(qlonglong(std::get<kInt64>(value_)));
    case kSingle:
      // Widened first, so the digits are those of the double: 0.1f becomes "0.10000000149011612".
      return QByteArray::number(double(std::get<kSingle>(value_)), 'g',
                                QLocale::FloatingPointShortest);
    case kDouble: return ShortestDouble(std::get<kDouble>(value_));
    case kText: return std::get<kText>(value_);
    case kBoolean: return std::get<kBoolean>(value_) ? QByteArrayLiteral("True") : QByteArrayLiteral("False");
    case kColour: {
      const uint32_t bits = MemoryUtil::ColourToBits(std::get<kColour>(value_).argb);
      // toUpper applies to the digits only and the padding keeps them at eight: bits of 0xff00
      // give "&h0000FF00", with a small h.
      return "&h" + QByteArray::number(bits, 16).rightJustified(8, '0').toUpper();
    }
    case kDate:
      // Milliseconds and the time zone do not appear in the text, so it cannot restore the date
      // exactly.
      return std::get<kDate>(value_)->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    default: ThrowMismatch(*this, "text");
  }
}

QString Variant::ToString() const { return QString::fromUtf8(ToText()); }

QRgb Variant::ToColour() const {
  if (value_.index() != kColour) ThrowMismatch(*this, "a colour");
  return std::get<kColour>(value_).argb;
}

QColor Variant::ToQColor() const { return QColor::fromRgba(ToColour()); }

QDateTime Variant::ToDate() const {
  if (value_.index() != kDate) ThrowMismatch(*this, "a date");
  return *std::get<kDate>(value_);
}

std::shared_ptr<Object> Variant::ToObject() const {
  switch (value_.index()) {
    case kNil: return nullptr;
    case kObject: return std::get<kObject>(value_);
    case kWindow: return nullptr;
    default: ThrowMismatch(*this, "an object");
  }
}

std::shared_ptr<Dictionary> Variant::ToDictionary() const {
  if (value_.index() != kObject) return nullptr;
  // The pointer may be null, and typeid of a dereferenced null pointer throws std::bad_typeid;
  // that is why the test below checks it first.
  const std::shared_ptr<Object>& object = std::get<kObject>(value_);
  // Dictionary is final, so its exact type answers; asked of every value while archiving.
  if (object && typeid(*object) == typeid(Dictionary)) return std::static_pointer_cast<Dictionary>(object);
  return nullptr;
}

QObject* Variant::ToWindow() const {
  if (value_.index() != kWindow) return nullptr;
  return std::get<kWindow>(value_).data();
}

std::shared_ptr<VariantArray> Variant::ToArray() const {
  if (value_.index() != kArray) ThrowMismatch(*this, "an array");
  return std::get<kArray>(value_);
}

// Pairs of numbers and pairs of texts are settled first, then a number against a text, then
// differing kinds. A value that is neither number nor text meets those by kind number: nil (0)
// sorts before numbers, a Boolean (11) after numbers and texts.
int Variant::Compare(const Variant& a, const Variant& b) {
  const bool aNum = a.IsNumber(), bNum = b.IsNumber();
  if (aNum && bNum) return CompareNumbers(a, b);
  const bool aText = a.IsText(), bText = b.IsText();
  if (aText && bText) return CompareTexts(std::get<kText>(a.value_), std::get<kText>(b.value_));
  // One side is a number and the other a text at this point, so aNum alone decides.
  if (aNum != bNum && (aText || bText)) return aNum ? -1 : 1;
  if (a.Kind() != b.Kind()) return Order(a.KindNumber(), b.KindNumber());
  switch (a.value_.index()) {
    case kBoolean: return Order(std::get<kBoolean>(a.value_), std::get<kBoolean>(b.value_));
    case kColour: return Order(std::get<kColour>(a.value_).argb, std::get<kColour>(b.value_).argb);
    case kSingle: return CompareNumbers(Variant(double(a.ToSingle())), Variant(double(b.ToSingle())));
    case kDate: return Order(*std::get<kDate>(a.value_), *std::get<kDate>(b.value_));
    // Two nils, two objects or two arrays tie, even when they are different instances.
    default: return 0;
  }
}

bool Variant::operator==(const Variant& other) const {
  // Compares slots, not kinds: a window and a model object are never equal, though both are of the
  // object kind.
  if (value_.index() != other.value_.index()) return false;
  switch (value_.index()) {
    case kNil: return true;
    case kInt32: return std::get<kInt32>(value_) == std::get<kInt32>(other.value_);
    case kInt64: return std::get<kInt64>(value_) == std::get<kInt64>(other.value_);
    case kSingle: return std::get<kSingle>(value_) == std::get<kSingle>(other.value_);
    // A NaN is unequal to itself here, while Compare returns 0 for two NaNs.
    case kDouble: return std::get<kDouble>(value_) == std::get<kDouble>(other.value_);
    case kDate: return *std::get<kDate>(value_) == *std::get<kDate>(other.value_);
    case kText: return std::get<kText>(value_) == std::get<kText>(other.value_);
    case kObject: return std::get<kObject>(value_) == std::get<kObject>(other.value_);
    // Two windows that have both been destroyed are equal, since both pointers are null by then.
    case kWindow: return std::get<kWindow>(value_) == std::get<kWindow>(other.value_);
    case kBoolean: return std::get<kBoolean>(value_) == std::get<kBoolean>(other.value_);
    case kColour: return std::get<kColour>(value_).argb == std::get<kColour>(other.value_).argb;
    case kArray: return std::get<kArray>(value_) == std::get<kArray>(other.value_);
    default: return false;
  }
}
