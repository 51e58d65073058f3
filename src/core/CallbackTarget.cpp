/*
 * Converts a callback's stored arguments to the types its method takes, and joins method tables.
 * Int32Arg narrows what Int64Arg accepts, and StringArg decodes what TextArg accepts. A value of
 * the wrong kind ends in TypeMismatchException, which sends the callback to its next candidate; a
 * target of the wrong class ends in UnsupportedOperationException instead.
 */
#include "core/CallbackTarget.h"

#include "core/Exceptions.h"
#include "core/Numbers.h"

#include <limits>

namespace {

void RequireNumber(const Variant& value) {
  if (!value.IsNumber())
    throw TypeMismatchException(
        QStringLiteral("Argument of kind %1 is not a number").arg(value.KindNumber()));
}

}  // namespace

CallbackTarget::MethodTable CallbackTarget::Extend(const MethodTable& base,
                                                   std::initializer_list<Method> own) {
  // The base entries must stay in front: of two entries with one name and parameter count the
  // later is tried first, so the class's own wins.
  MethodTable table = base;
  table.insert(table.end(), own.begin(), own.end());
  return table;
}

int32_t CallbackTarget::Int32Arg(const Variant& value) {
  const int64_t wide = Int64Arg(value);
  // Clamped before the cast, which would not keep the value: 3000000000 gives 2147483647.
  if (wide > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (wide < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(wide);
}

int64_t CallbackTarget::Int64Arg(const Variant& value) {
  RequireNumber(value);
  // A plain cast of NaN or an out-of-range double is undefined behaviour, so doubles take their
  // own path.
  if (value.Kind() == VarKind::Double) return Numbers::ToInt64(value.ToDouble());
  return value.ToInt64();
}

double CallbackTarget::DoubleArg(const Variant& value) {
  RequireNumber(value);
  return value.ToDouble();
}

bool CallbackTarget::BooleanArg(const Variant& value) {
  if (value.Kind() != VarKind::Boolean) ThrowNotConvertible(value);
  return value.ToBoolean();
}

QByteArray CallbackTarget::TextArg(const Variant& value) {
  if (!value.IsText()) ThrowNotConvertible(value);
  return value.ToText();
}

QString CallbackTarget::StringArg(const Variant& value) {
  return QString::fromUtf8(TextArg(value));
}

std::shared_ptr<Object> CallbackTarget::ModelObjectArg(const Variant& value) {
  // Tested before the kind check, because nil is a valid null object here.
  if (value.IsNil()) return nullptr;
  if (!value.IsObject()) ThrowNotConvertible(value);
  // A window is of the object kind too, but it is no model object.
  if (value.ToWindow()) ThrowNotConvertible(value);
  return value.ToObject();
}

void CallbackTarget::ThrowWrongClass() {
  throw UnsupportedOperationException(
      QStringLiteral("The callback's method does not belong to the target's class"));
}

void CallbackTarget::ThrowNotConvertible(const Variant& value) {
  throw TypeMismatchException(
      QStringLiteral("Argument of kind %1 does not convert to the parameter's type")
          .arg(value.KindNumber()));
}
