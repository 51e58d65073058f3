#pragma once
// The program's one delegate: a method of some object, named by text and bound to stored
// arguments, to be called later, possibly after its target has gone away. Task results, timers,
// control clicks and previews arrive through it; MivoEventQue keeps lists of them.
//
// The method is looked up once, at construction, in the target's published method table
// (CallbackTarget): every entry with the name (any letter case) and exactly as many parameters
// as there are stored arguments is a candidate, the later-listed first. A call tries the
// candidates until one accepts the arguments.
//
// A model-object target is held weakly (and also strongly when made with weakOnly false); a
// window target is held by QPointer and never owned. Once the target has gone, Execute does
// nothing.
//
// Not synchronised: one thread executes a given callback at a time, and ReturnValue is read
// only after Execute has returned.
#include "core/CallbackTarget.h"
#include "core/CallbackTargetRef.h"
#include "core/Object.h"
#include "core/Variant.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

// The stored arguments: the caller's shared array itself, not a copy. Null and empty both mean
// no arguments.
using CallbackParams = std::shared_ptr<VariantArray>;

// A model object, so that a Variant (a dictionary entry) can carry it.
class MivoCallback : public Object {
 public:
  // NilObjectException when target is null; KeyNotFoundException when the target's class has
  // no method of that name with params' number of parameters.
  MivoCallback(const CallbackTargetRef& target, const QString& methodName, CallbackParams params,
               bool weakOnly);
  MivoCallback(const MivoCallback&) = delete;
  MivoCallback& operator=(const MivoCallback&) = delete;

  QString FullTypeName() const override { return QStringLiteral("MivoCallback"); }

  // Calls the method on the stored target, or on target when one is given (also when the
  // stored one has gone). The result of a successful call goes to ReturnValue. When the
  // arguments fit no candidate nothing happens. Any other failure is rethrown when
  // raiseOnFailure is true and dropped otherwise; nothing is logged.
  void Execute(bool raiseOnFailure = false, const CallbackTargetRef& target = nullptr);

  // Whether the target's class has a method of that name with params' number of parameters.
  // False for no target.
  static bool HasMethod(const CallbackTargetRef& target, const QString& methodName,
                        const CallbackParams& params);

  // A weak-only callback with the trailing values as its arguments, or null (nothing thrown)
  // when there is no target or no such method.
  template <class... Args>
  static std::shared_ptr<MivoCallback> Create(const CallbackTargetRef& target,
                                              const QString& methodName, const Args&... args) {
    CallbackParams params;
    if constexpr (sizeof...(Args) > 0)
      params = std::make_shared<VariantArray>(VariantArray{Variant(args)...});
    return CreateWithParams(target, methodName, std::move(params));
  }
  static std::shared_ptr<MivoCallback> CreateWithParams(const CallbackTargetRef& target,
                                                        const QString& methodName,
                                                        CallbackParams params);

  // The result of the last successful call; nil until then.
  const Variant& ReturnValue() const { return returnValue_; }
  const CallbackParams& Params() const { return callbackParams_; }

 private:
  // Candidates, first to try first.
  std::vector<CallbackTarget::Invoker> callbackInfo_;
  std::weak_ptr<CallbackTarget> targetObjRef_;
  QPointer<QObject> targetWindow_;
  CallbackTarget* targetWindowMethods_ = nullptr;
  CallbackParams callbackParams_;
  std::shared_ptr<CallbackTarget> targetObjHardRef_;
  Variant returnValue_;
};
