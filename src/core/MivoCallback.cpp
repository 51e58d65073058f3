/*
 * Resolves a method name and argument count to a list of invokers once, then calls them later on a
 * target that may be gone. The constructor gathers the candidates and files the target as a window
 * or a model object; Execute picks the object to call and keeps the first result. HasMethod
 * applies the same match, so CreateWithParams can answer null where the constructor would throw.
 */
#include "core/MivoCallback.h"

#include "core/Exceptions.h"

#include <QObject>

namespace {

bool Matches(const CallbackTarget::Method& method, const QString& name, int paramCount) {
  return method.paramCount == paramCount &&
         method.name.compare(name, Qt::CaseInsensitive) == 0;
}

int CountOf(const CallbackParams& params) { return params ? int(params->size()) : 0; }

}  // namespace

MivoCallback::MivoCallback(const CallbackTargetRef& target, const QString& methodName,
                           CallbackParams params, bool weakOnly) {
  if (target.IsNull()) throw NilObjectException();
  const int n = CountOf(params);
  if (const CallbackTarget* methods = target.Get()) {
    for (const CallbackTarget::Method& method : methods->CallbackMethods()) {
      // Later entries go in front, so they are tried first.
      if (Matches(method, methodName, n))
        callbackInfo_.insert(callbackInfo_.begin(), method.invoke);
    }
  }
  // Also reached when the target publishes no method table, since the loop is then skipped.
  if (callbackInfo_.empty()) throw KeyNotFoundException();

  if (target.IsWindow()) {
    targetWindow_ = target.Window();
    // A raw pointer, usable only while targetWindow_ is still set; being non-null also tells
    // Execute that this is a window callback.
    targetWindowMethods_ = target.Get();
  } else {
    targetObjRef_ = target.ModelObject();
    // If the target itself owns this callback, this reference closes a cycle that keeps both
    // alive.
    if (!weakOnly) targetObjHardRef_ = target.ModelObject();
  }
  callbackParams_ = std::move(params);
}

void MivoCallback::Execute(bool raiseOnFailure, const CallbackTargetRef& target) {
  // Held for the whole call, so a target alive at the start lives until the call ends.
  std::shared_ptr<CallbackTarget> strong;
  std::exception_ptr failure;
  try {
    CallbackTarget* self = nullptr;
    if (!target.IsNull()) {
      strong = target.ModelObject();
      self = target.Get();
      if (!self) {
        if (target.IsWindow() && !target.Window()) return;  // the given window has gone
        // Caught below like a failing method, so the caller sees it only when raiseOnFailure is
        // true.
        throw UnsupportedOperationException(
            QStringLiteral("The callback's target does not publish callable methods"));
      }
    } else if (targetWindowMethods_) {
      if (!targetWindow_) return;
      self = targetWindowMethods_;
    } else {
      strong = targetObjRef_.lock();
      if (!strong) return;
      self = strong.get();
    }

    static const VariantArray kNoArguments;
    const VariantArray& args = callbackParams_ ? *callbackParams_ : kNoArguments;
    for (CallbackTarget::Invoker invoke : callbackInfo_) {
      try {
        // returnValue_ changes only after invoke returns. If the first candidate mismatches and
        // the second returns 5, it becomes 5; if all mismatch, the old value stays and nothing is
        // raised.
        Variant result = invoke(*self, args);
        returnValue_ = std::move(result);
        break;
      } catch (const TypeMismatchException&) {
        // The arguments do not convert for this candidate; try the next one.
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Dropped before the rethrow, so a target held only here is destroyed before the caller handles
  // the failure.
  strong.reset();
  if (failure && raiseOnFailure) std::rethrow_exception(failure);
}

bool MivoCallback::HasMethod(const CallbackTargetRef& target, const QString& methodName,
                             const CallbackParams& params) {
  const CallbackTarget* methods = target.Get();
  if (!methods) return false;
  const int n = CountOf(params);
  for (const CallbackTarget::Method& method : methods->CallbackMethods())
    if (Matches(method, methodName, n)) return true;
  return false;
}

std::shared_ptr<MivoCallback> MivoCallback::CreateWithParams(const CallbackTargetRef& target,
                                                             const QString& methodName,
                                                             CallbackParams params) {
  if (!HasMethod(target, methodName, params)) return nullptr;
  return std::make_shared<MivoCallback>(target, methodName, std::move(params), true);
}
