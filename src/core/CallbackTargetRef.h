#pragma once
// Whom a callback calls: a model object held by std::shared_ptr, or a window (a QObject that
// implements CallbackTarget) held by QPointer. Passing nullptr gives no target.
#include "core/CallbackTarget.h"

#include <QPointer>

#include <concepts>
#include <cstddef>
#include <memory>

class QObject;

class CallbackTargetRef {
 public:
  CallbackTargetRef() = default;
  CallbackTargetRef(std::nullptr_t) {}
  template <class T>
    requires std::derived_from<T, CallbackTarget>
  CallbackTargetRef(std::shared_ptr<T> object) : object_(std::move(object)) {}
  // A window that does not implement CallbackTarget is a target without methods.
  CallbackTargetRef(QObject* window);

  // Nothing was given.
  bool IsNull() const { return !object_ && !isWindow_; }
  bool IsWindow() const { return isWindow_; }
  // The model object (null for a window).
  const std::shared_ptr<CallbackTarget>& ModelObject() const { return object_; }
  // The window, null once it has been deleted.
  QObject* Window() const { return window_.data(); }
  // The object to call; null when there is none, when the window has gone, or when the window
  // does not implement CallbackTarget.
  CallbackTarget* Get() const;

 private:
  std::shared_ptr<CallbackTarget> object_;
  QPointer<QObject> window_;
  CallbackTarget* windowTarget_ = nullptr;
  bool isWindow_ = false;
};
