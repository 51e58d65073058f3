#include "core/ArchiveService.h"

#include "core/Archivable.h"
#include "core/ClassRegistry.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"

namespace ArchiveService {

QByteArray ArchiveObj(Object& object) {
  auto* archivable = dynamic_cast<Archivable*>(&object);
  if (!archivable)
    throw TypeMismatchException(object.FullTypeName() + QStringLiteral(" is not Archivable"));
  return object.FullTypeName().toUtf8() + ':' + archivable->Archive();
}

std::shared_ptr<Object> ObjByArchive(const QByteArray& source) {
  const qsizetype colon = source.indexOf(':');
  if (colon < 0) return nullptr;
  std::shared_ptr<Object> object = NewObject(QString::fromUtf8(source.first(colon)));
  if (!object) return nullptr;
  auto* archivable = dynamic_cast<Archivable*>(object.get());
  if (!archivable)
    throw TypeMismatchException(object->FullTypeName() + QStringLiteral(" is not Archivable"));
  archivable->InitWithArchive(source.sliced(colon + 1));
  return object;
}

std::shared_ptr<Object> NewObject(const QString& className, const std::vector<Variant>& arguments) {
  if (!arguments.empty()) return nullptr;
  const std::optional<ClassRegistry::ClassInfo> info = ClassRegistry::FindByName(className);
  if (!info || !info->factory) return nullptr;
  try {
    return info->factory();
  } catch (const TypeMismatchException&) {
    // The class cannot be made from nothing: no object, as for a class not registered.
    return nullptr;
  } catch (const OutOfBoundsException&) {
    // The same answer, from a factory that wanted an argument it was not given.
    return nullptr;
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("ArchiveService.NewObject"), e);
    return nullptr;
  }
}

}  // namespace ArchiveService
