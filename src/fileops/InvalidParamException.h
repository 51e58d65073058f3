#pragma once
// A request that breaks an operation's preconditions (an empty list of steps, steps that mix
// copies and moves).
#include "core/Exceptions.h"

class InvalidParamException : public RuntimeException {
 public:
  using RuntimeException::RuntimeException;
  QString FullTypeName() const override { return QStringLiteral("InvalidParamException"); }
};
