#pragma once
// The program's dynamically typed value: what dictionaries, archives, sort keys and callback
// arguments carry. Copying is cheap (texts are implicitly shared, objects and arrays are
// shared references). Not synchronised: a value shared between threads must not be changed.
// Unsigned integers and size_t need an explicit cast to one of the integer kinds.
#include "core/Object.h"

#include <QByteArray>
#include <QMetaType>
#include <QPointer>
#include <QtGui/qrgb.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

class QColor;
class QDateTime;
class QObject;
class Dictionary;
class Variant;

// The kind numbers are persisted (archives, log lines): 0, 2, 3, 5, 8, 9, 11 and 16 can be
// archived; Single, Date and Array cannot.
enum class VarKind : int {
  Nil = 0,
  Int32 = 2,
  Int64 = 3,
  Single = 4,
  Double = 5,
  Date = 7,
  Text = 8,
  Object = 9,
  Boolean = 11,
  Colour = 16,
  Array = 4096,
};

// Every holder of an array variant sees the same vector.
using VariantArray = std::vector<Variant>;

class Variant {
 public:
  Variant();
  Variant(int32_t value);
  Variant(int64_t value);
  Variant(long long value);
  Variant(float value);
  Variant(double value);
  Variant(bool value);
  // Text is bytes, kept as they are (UTF-8 by convention, never transcoded).
  Variant(const QByteArray& text);
  Variant(const char* utf8Text);
  // Stored as its UTF-8 encoding.
  Variant(const QString& text);
  Variant(const QDateTime& date);
  // Stored as its 32-bit ARGB value.
  Variant(const QColor& colour);
  // Without it, Qt::red would become the integer 7.
  Variant(Qt::GlobalColor colour);
  Variant(std::shared_ptr<Object> object);
  template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
  Variant(std::shared_ptr<T> object) : Variant(std::shared_ptr<Object>(std::move(object))) {}
  Variant(std::shared_ptr<VariantArray> array);
  // A pointer of any other type would silently become a Boolean.
  template <class T>
  Variant(T*) = delete;

  static Variant FromColour(QRgb argb);
  static Variant FromArray(VariantArray items);
  // A window or widget: an object kind held weakly through its Qt ownership.
  static Variant FromWindow(QObject* window);

  Variant(const Variant& other);
  Variant(Variant&& other) noexcept;
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;
  ~Variant();

  VarKind Kind() const;
  int KindNumber() const { return static_cast<int>(Kind()); }
  bool IsNil() const { return Kind() == VarKind::Nil; }
  // Kinds 2, 3 and 5.
  bool IsNumber() const;
  bool IsText() const { return Kind() == VarKind::Text; }
  bool IsObject() const { return Kind() == VarKind::Object; }

  // Conversions. Numbers convert among themselves (double to integer saturates, NaN gives 0),
  // Boolean gives 0/1, text is parsed as a number, nil gives 0; objects, arrays and dates
  // throw TypeMismatchException.
  int64_t ToInt64() const;
  int32_t ToInt32() const;
  double ToDouble() const;
  float ToSingle() const;
  // Numbers: non-zero; text: "True" in any letter case; nil: false; objects and the
  // non-archivable kinds throw TypeMismatchException.
  bool ToBoolean() const;
  // The text form: integers in decimal, doubles in their shortest round-trip form with ".",
  // "True"/"False", text as it is, nil "", a colour "&h" and eight hex digits
  // (transparency, red, green, blue), a date "yyyy-MM-dd HH:mm:ss". Objects and arrays throw
  // TypeMismatchException.
  QByteArray ToText() const;
  // ToText() decoded as UTF-8.
  QString ToString() const;
  // Colour kind only (else TypeMismatchException).
  QRgb ToColour() const;
  QColor ToQColor() const;
  // Date kind only (else TypeMismatchException).
  QDateTime ToDate() const;
  // Object kind holding a model object; nil gives null; other kinds throw TypeMismatchException.
  std::shared_ptr<Object> ToObject() const;
  template <class T>
  std::shared_ptr<T> ToObjectAs() const { return std::dynamic_pointer_cast<T>(ToObject()); }
  // Null when the value is not a dictionary.
  std::shared_ptr<Dictionary> ToDictionary() const;
  // The window of FromWindow (null once it is gone, or for any other kind).
  QObject* ToWindow() const;
  // Array kind only (else TypeMismatchException): the shared vector itself.
  std::shared_ptr<VariantArray> ToArray() const;

  // Ordering of the object sort: negative, 0 or positive. Numbers (kinds 2, 3, 5) by value
  // across kinds, NaN after every other number; texts by case-insensitive code-point order of
  // their UTF-8 decoding; numbers before texts; other kinds by kind number, and within one kind
  // Booleans, singles, colours and dates by value.
  static int Compare(const Variant& a, const Variant& b);

  // Same kind and same value: texts byte-equal, objects and arrays the same instance.
  bool operator==(const Variant& other) const;
  bool operator!=(const Variant& other) const { return !(*this == other); }

 private:
  struct ColourValue {
    QRgb argb;
  };
  using Storage = std::variant<std::monostate, int32_t, int64_t, float, double,
                               std::shared_ptr<const QDateTime>, QByteArray, std::shared_ptr<Object>,
                               QPointer<QObject>, bool, ColourValue, std::shared_ptr<VariantArray>>;
  Storage value_;
};

// A Variant can ride in a QVariant (a menu item's tag, a property).
Q_DECLARE_METATYPE(Variant)
