#pragma once
// The object a tween moves: a model object held by std::shared_ptr, or a window (a QObject that
// is also a NumericPropertyHost) held by QPointer. Passing nullptr gives no target.
#include "widgets/NumericPropertyHost.h"

#include <QPointer>

#include <concepts>
#include <cstddef>
#include <memory>

class QObject;

class TweenTargetRef {
 public:
  TweenTargetRef() = default;
  TweenTargetRef(std::nullptr_t) {}
  template <class T>
    requires std::derived_from<T, NumericPropertyHost>
  TweenTargetRef(std::shared_ptr<T> object) : object_(std::move(object)) {}
  // A null window gives no target; a window that is no host is a target without properties.
  TweenTargetRef(QObject* window);

  bool IsNull() const { return !object_ && !window_; }
  bool IsWindow() const { return window_ != nullptr; }
  // The model object (null for a window).
  const std::shared_ptr<NumericPropertyHost>& ModelObject() const { return object_; }
  // The window, null once it has been deleted.
  QObject* Window() const { return window_.data(); }
  // The object whose properties are read and written; null when there is none, when the window
  // has gone, or when the window is no host.
  NumericPropertyHost* Get() const;

  // Whether both refer to the very same live object (the same address).
  bool IsSameObject(const TweenTargetRef& other) const;

 private:
  const void* Address() const;

  std::shared_ptr<NumericPropertyHost> object_;
  QPointer<QObject> window_;
  NumericPropertyHost* windowHost_ = nullptr;
};
