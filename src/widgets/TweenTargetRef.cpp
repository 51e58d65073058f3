#include "widgets/TweenTargetRef.h"

#include <QObject>

TweenTargetRef::TweenTargetRef(QObject* window)
    : window_(window), windowHost_(dynamic_cast<NumericPropertyHost*>(window)) {}

NumericPropertyHost* TweenTargetRef::Get() const {
  if (object_) return object_.get();
  return window_ ? windowHost_ : nullptr;
}

bool TweenTargetRef::IsSameObject(const TweenTargetRef& other) const {
  const void* mine = Address();
  return mine && mine == other.Address();
}

const void* TweenTargetRef::Address() const {
  // The most derived object's address, so that a window and a model object never compare
  // through different base subobjects.
  if (object_) return dynamic_cast<const void*>(object_.get());
  if (QObject* window = window_.data()) return dynamic_cast<const void*>(window);
  return nullptr;
}
