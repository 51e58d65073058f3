/*
 * Casts the window once, at construction; Get checks the QPointer before giving out that raw
 * pointer.
 */
#include "core/CallbackTargetRef.h"

#include <QObject>

CallbackTargetRef::CallbackTargetRef(QObject* window)
    : window_(window), windowTarget_(dynamic_cast<CallbackTarget*>(window)), isWindow_(window) {}

CallbackTarget* CallbackTargetRef::Get() const {
  if (isWindow_) return window_ ? windowTarget_ : nullptr;
  return object_.get();
}
