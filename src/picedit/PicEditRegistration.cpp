#include "picedit/PicEditRegistration.h"

#include "picedit/PicEditPrefCenter.h"
#include "picedit/PictureResizer.h"
#include "picedit/TCopyPicture.h"
#include "picedit/TOpenImage.h"
#include "picedit/TPicEditClop.h"
#include "picedit/TPicEditReflect.h"
#include "picedit/TPicEditResizer.h"
#include "picedit/TPicEditRotate.h"
#include "picedit/TPicEditTurn.h"

#include "core/ClassRegistry.h"
#include "viewer/ViewerServices.h"

#include <memory>

namespace PicEditRegistration {

namespace {

template <class T>
void RegisterIdentified(const QString& name) {
  ClassRegistry::RegisterIdentifiedClass(T::kClassId, name, TaskFactory<T>(),
                                         [](const Object& o) { return dynamic_cast<const T*>(&o) != nullptr; });
}

}  // namespace

void Register() {
  ClassRegistry::RegisterNamedClass(QStringLiteral("TOpenImage"), TaskFactory<TOpenImage>());
  ClassRegistry::RegisterNamedClass(QStringLiteral("TCopyPicture"), TaskFactory<TCopyPicture>());
  RegisterIdentified<TPicEditReflect>(QStringLiteral("TPicEditReflect"));
  RegisterIdentified<TPicEditRotate>(QStringLiteral("TPicEditRotate"));
  RegisterIdentified<TPicEditTurn>(QStringLiteral("TPicEditTurn"));
  RegisterIdentified<TPicEditResizer>(QStringLiteral("TPicEditResizer"));
  ClassRegistry::RegisterNamedClass(QStringLiteral("TPicEditClop"), TaskFactory<TPicEditClop>());
  ClassRegistry::RegisterNamedClass<PictureResizer>(QStringLiteral("PictureResizer"));

  // The makers installed so far stay.
  auto edits = std::make_shared<PictureEditService>(*PictureEditService::Get());
  edits->Reflect = [](bool horizontal, bool vertical) -> std::shared_ptr<PicEditTask> {
    return MakeTask<TPicEditReflect>(QImage(), horizontal, vertical);
  };
  edits->Turn = [](bool clockwise) -> std::shared_ptr<PicEditTask> { return MakeTask<TPicEditTurn>(QImage(), clockwise); };
  edits->Rotate = []() -> std::shared_ptr<PicEditTask> { return MakeTask<TPicEditRotate>(); };
  edits->Resizer = []() -> std::shared_ptr<PicEditTask> { return MakeTask<TPicEditResizer>(); };
  edits->Clop = [](const Coordinates::sRect& rect) -> std::shared_ptr<PicEditTask> { return MakeTask<TPicEditClop>(rect); };
  edits->OpenImage = [](const std::filesystem::path& file) -> std::shared_ptr<Task> {
    return MakeTask<TOpenImage>(file);
  };
  edits->SavePicEditMng = &PicEditMng::SavePicEditMng;
  PictureEditService::Install(std::move(edits)).KeepForRun();
}

}  // namespace PicEditRegistration
