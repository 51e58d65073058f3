#pragma once
// The root of the program's model classes. Model objects are held by std::shared_ptr; a
// Variant of the object kind holds one.
#include <QString>

class Object {
 public:
  virtual ~Object() = default;

  // The class's name prefixed by the path of the module that declares it, parts joined by "."
  // ("PictureViewerMng.TOpenPictureInDefaultViewer"); a class outside a module gives its plain
  // name. Archives and signed dictionaries persist it, so it must never change spelling.
  virtual QString FullTypeName() const = 0;

 protected:
  Object() = default;
  Object(const Object&) = default;
  Object& operator=(const Object&) = default;
};
