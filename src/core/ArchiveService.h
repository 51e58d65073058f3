#pragma once
// Archives of objects under their class name, and objects made by class name. Only classes in
// the class registry are ever made.
#include "core/Object.h"
#include "core/Variant.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace ArchiveService {

// The object's full type name, ":" and its Archive(). TypeMismatchException when the object is
// not Archivable.
QByteArray ArchiveObj(Object& object);

// Rebuilds an object from the form ArchiveObj writes: the class named before the first ":" is
// made with NewObject and set up with the rest. Null when there is no ":" or the class is not
// registered; TypeMismatchException when the class made is not Archivable. Failures of the
// object's InitWithArchive reach the caller.
std::shared_ptr<Object> ObjByArchive(const QByteArray& source);

// A new object of the registered class named className (matched as ClassRegistry::FindByName
// does). Registered classes are made without arguments, so any arguments make nothing. A
// factory failing with a type-mismatch or out-of-bounds error makes nothing; any other failure
// is logged under "ArchiveService.NewObject" and makes nothing.
std::shared_ptr<Object> NewObject(const QString& className, const std::vector<Variant>& arguments = {});

}  // namespace ArchiveService
