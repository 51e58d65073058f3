#pragma once
// The classes that archives may make. Archive data is outside input, so only classes registered
// here are ever made from it. Higher subsystems register their archivable classes at start-up;
// this library never includes them. Thread-safe.
//
// Identified classes carry a class identifier, the record code under which their objects are
// archived; an object's identifier is found by testing, in IdentifierTestOrder, whether it is an
// instance of each registered identified class, so a subclass without an identifier of its own
// is archived (and read back) as its nearest identified ancestor. Named classes are archived
// under their full type name.
#include "core/Object.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ClassRegistry {

// Every class identifier in the order in which objects are tested against them.
inline constexpr std::array<int, 12> IdentifierTestOrder = {1004, 1003, 1002, 1001, 1000, 1006,
                                                            2000, 2002, 2003, 2005, 2006, 2008};

using Factory = std::function<std::shared_ptr<Object>()>;
using InstanceTest = std::function<bool(const Object&)>;

struct ClassInfo {
  int classId = 0;  // 0 for a named class
  QString fullTypeName;
  Factory factory;
  InstanceTest isInstance;
};

// classId must be one of IdentifierTestOrder (else UnsupportedOperationException). Registering
// an identifier or a full type name again replaces the earlier registration.
void RegisterIdentifiedClass(int classId, const QString& fullTypeName, Factory factory,
                             InstanceTest isInstance);
void RegisterNamedClass(const QString& fullTypeName, Factory factory);

template <class T>
void RegisterIdentifiedClass(int classId, const QString& fullTypeName) {
  RegisterIdentifiedClass(
      classId, fullTypeName, [] { return std::shared_ptr<Object>(std::make_shared<T>()); },
      [](const Object& o) { return dynamic_cast<const T*>(&o) != nullptr; });
}

template <class T>
void RegisterNamedClass(const QString& fullTypeName) {
  RegisterNamedClass(fullTypeName, [] { return std::shared_ptr<Object>(std::make_shared<T>()); });
}

// Removes the class registered under fullTypeName (exact spelling), if any.
void Unregister(const QString& fullTypeName);

std::optional<ClassInfo> FindById(int classId);
// Case-insensitive: a name containing "." is compared with full type names, any other name with
// plain names (the part after the last "."). The first registered match wins.
std::optional<ClassInfo> FindByName(const QString& className);
// The registered identified classes, in IdentifierTestOrder.
std::vector<std::pair<int, InstanceTest>> IdentifiedClassesInTestOrder();
// The identifier of the first identified class in IdentifierTestOrder that object is an instance
// of; 0 for none. Instance tests answer for a type, so the answer is remembered per dynamic type
// until a class is registered or removed. As with registered classes, the types asked about must
// stay loaded for the life of the process.
int IdentifierOf(const Object& object);

}  // namespace ClassRegistry
