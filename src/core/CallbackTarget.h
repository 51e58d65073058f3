#pragma once
// A class whose methods a MivoCallback can name implements CallbackTarget and publishes a table
// of its callable methods: name, parameter count and an invoker that converts the arguments and
// calls the method. There is no reflection; the names come from code only, never from data.
//
// A derived class lists its base's entries first (Extend), then its own in declaration order.
// Between two entries of one name and parameter count, the later one is tried first.
//
// An invoker converts each argument with the *Arg helpers below. They are strict and throw
// TypeMismatchException when a value does not convert; the callback then tries the next
// candidate.
#include "core/Variant.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class CallbackTarget {
 public:
  // Calls the method on self with the stored arguments (exactly paramCount of them) and gives
  // its result (nil for a method without one).
  using Invoker = Variant (*)(CallbackTarget& self, const VariantArray& args);

  struct Method {
    QString name;
    int paramCount;
    Invoker invoke;
  };
  using MethodTable = std::vector<Method>;

  virtual ~CallbackTarget() = default;

  // The table of the object's dynamic class; it must live as long as the program (a function
  // static is the usual home).
  virtual const MethodTable& CallbackMethods() const = 0;

  // The base table followed by the class's own entries.
  static MethodTable Extend(const MethodTable& base, std::initializer_list<Method> own);

  // The invoker's own object as its class. An object of another class (a callback executed
  // with an explicit target of the wrong class) throws UnsupportedOperationException.
  template <class T>
  static T& Self(CallbackTarget& target) {
    if (T* self = dynamic_cast<T*>(&target)) return *self;
    ThrowWrongClass();
  }

  // Argument conversions. Numbers convert among kinds 2, 3 and 5 (a double to an integer
  // truncates and saturates, NaN gives 0; an int64 beyond the int32 range saturates); text only
  // from text, Boolean only from Boolean.
  static int32_t Int32Arg(const Variant& value);
  static int64_t Int64Arg(const Variant& value);
  static double DoubleArg(const Variant& value);
  static bool BooleanArg(const Variant& value);
  static QByteArray TextArg(const Variant& value);
  // The text decoded as UTF-8.
  static QString StringArg(const Variant& value);
  // A model object of class T; nil (and a window that has gone) gives null; any other object
  // or kind does not convert.
  template <class T>
  static std::shared_ptr<T> ObjectArg(const Variant& value) {
    std::shared_ptr<Object> object = ModelObjectArg(value);
    if (!object) return nullptr;
    std::shared_ptr<T> cast = std::dynamic_pointer_cast<T>(object);
    if (!cast) ThrowNotConvertible(value);
    return cast;
  }

 protected:
  CallbackTarget() = default;
  CallbackTarget(const CallbackTarget&) = default;
  CallbackTarget& operator=(const CallbackTarget&) = default;

 private:
  static std::shared_ptr<Object> ModelObjectArg(const Variant& value);
  [[noreturn]] static void ThrowWrongClass();
  [[noreturn]] static void ThrowNotConvertible(const Variant& value);
};
