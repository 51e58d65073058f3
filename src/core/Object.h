#pragma once
// The root of the program's model classes. Model objects are held by std::shared_ptr; a
// Variant of the object kind holds one. Every Object counts itself among the live objects
// (LiveObjects::Total), from any thread.
#include "core/LiveObjects.h"

#include <QString>

class Object {
 public:
  virtual ~Object() {
    if (counted_) LiveObjects::Detail::Leave(LiveObjects::Detail::TotalCounter());
  }

  // The class's name prefixed by the path of the module that declares it, parts joined by "."
  // ("PictureViewerMng.TOpenPictureInDefaultViewer"); a class outside a module gives its plain
  // name. Archives and signed dictionaries persist it, so it must never change spelling.
  virtual QString FullTypeName() const = 0;

 protected:
  Object() noexcept : counted_(LiveObjects::Detail::Enter(LiveObjects::Detail::TotalCounter())) {}
  // A copy is one more live object; assignment leaves both counted as they were.
  Object(const Object&) noexcept : Object() {}
  Object& operator=(const Object&) noexcept { return *this; }

 private:
  bool counted_;
};
