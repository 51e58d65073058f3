/*
 * Makes the picture edits available to code that knows only their base classes. Register enters
 * the edit classes in the class registry, sets the makers of the filter menu entries and of the
 * two dialogs, and installs a picture edit service whose members are small functions that build
 * the tasks. Callers get the tasks as PicEditTask or Task pointers and need no header of the
 * concrete classes. No picture is touched here: the functions run when the service is used.
 */
#include "picedit/PicEditRegistration.h"

#include "picedit/PicEditMng.h"
#include "picedit/PictureFilterFileMenu.h"
#include "picedit/PictureResizer.h"
#include "picedit/TCopyPicture.h"
#include "picedit/TOpenImage.h"
#include "picedit/TPicEditChangeColor.h"
#include "picedit/TPicEditClop.h"
#include "picedit/TPicEditCoreImageFilter.h"
#include "picedit/TPicEditFilter.h"
#include "picedit/TPicEditReflect.h"
#include "picedit/TPicEditResizer.h"
#include "picedit/TPicEditRotate.h"
#include "picedit/TPicEditTurn.h"
#include "picedit/WinFilterCustom.h"
#include "picedit/WinPicEdit_HSV.h"

#include "core/ClassRegistry.h"
#include "viewer/ViewerServices.h"

#include <memory>

namespace PicEditRegistration {

namespace {

// Registers T under both its kClassId and its name. The test passed last is a dynamic_cast, so an
// object of a class derived from T passes it too.
template <class T>
void RegisterIdentified(const QString& name) {
  ClassRegistry::RegisterIdentifiedClass(T::kClassId, name, TaskFactory<T>(),
                                         [](const Object& o) { return dynamic_cast<const T*>(&o) != nullptr; });
}

}  // namespace

void Register() {
  // Registered by name alone, without a class id or a type test, as are the crop and the filter
  // engine edit below.
  ClassRegistry::RegisterNamedClass(QStringLiteral("TOpenImage"), TaskFactory<TOpenImage>());
  ClassRegistry::RegisterNamedClass(QStringLiteral("TCopyPicture"), TaskFactory<TCopyPicture>());
  RegisterIdentified<TPicEditReflect>(QStringLiteral("TPicEditReflect"));
  RegisterIdentified<TPicEditRotate>(QStringLiteral("TPicEditRotate"));
  RegisterIdentified<TPicEditTurn>(QStringLiteral("TPicEditTurn"));
  RegisterIdentified<TPicEditResizer>(QStringLiteral("TPicEditResizer"));
  ClassRegistry::RegisterNamedClass(QStringLiteral("TPicEditClop"), TaskFactory<TPicEditClop>());
  // Not a task: it is registered as a plain class, without a TaskFactory.
  ClassRegistry::RegisterNamedClass<PictureResizer>(QStringLiteral("PictureResizer"));
  RegisterIdentified<TPicEditChangeColor>(QStringLiteral("TPicEditChangeColor"));
  RegisterIdentified<TPicEditFilter>(QStringLiteral("TPicEditFilter"));
  ClassRegistry::RegisterNamedClass(QStringLiteral("TPicEditCoreImageFilter"), TaskFactory<TPicEditCoreImageFilter>());
  // The menu bar's custom filter entries carry their filter files.
  PictureFilterMenu::SetMaker([](QObject* parent) -> PictureFilterMenu* { return new PictureFilterFileMenu(parent); });
  // The colour change edit's settings step.
  WinPicEdit_HSV_IF::SetFactory([](QWidget* parent) -> std::unique_ptr<WinPicEdit_HSV_IF> {
    return std::make_unique<WinPicEdit_HSV>(parent);
  }).KeepForRun();
  // The custom filter edit's settings step.
  WinFilterCustom_IF::SetFactory([](QWidget* parent) -> std::unique_ptr<WinFilterCustom_IF> {
    return std::make_unique<WinFilterCustom>(parent);
  }).KeepForRun();

  // The makers installed so far stay.
  auto edits = std::make_shared<PictureEditService>(*PictureEditService::Get());
  // From here on each assignment replaces the member of that name in the copy. The task starts
  // with a null QImage, because callers of this maker give the two directions and no picture.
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
  edits->ChangeColor = []() -> std::shared_ptr<PicEditTask> { return MakeTask<TPicEditChangeColor>(); };
  edits->Filter = [](const std::shared_ptr<Object>& filter) -> std::shared_ptr<PicEditTask> {
    const auto custom = std::dynamic_pointer_cast<PictureFilter>(filter);
    // custom is null in two cases that must be told apart: a null filter still makes a task, one
    // with no filter set, while an object of another class gives no task at all. Callers have to
    // be ready for null.
    if (filter && !custom) return nullptr;
    return MakeTask<TPicEditFilter>(QImage(), custom);
  };
  edits->PictureFilterMenuFilter = [](int64_t index) -> std::shared_ptr<Object> {
    return PicEditMng::PictureFilterMenuFilter(index);
  };
  edits->CoreImageFilter = [](MivoImgEditor* editor, const std::shared_ptr<Object>& filter)
      -> std::shared_ptr<PicEditTask> {
    // Stricter than Filter above: casting a null pointer gives null, so a missing filter and one
    // of another class both return no task.
    const auto engineFilter = std::dynamic_pointer_cast<RbCoreImage::RbCIFilter>(filter);
    return engineFilter ? MakeTask<TPicEditCoreImageFilter>(editor, engineFilter) : nullptr;
  };
  edits->CoreImageFilterOnPicture = [](const QImage& picture, const std::shared_ptr<Object>& filter,
                                       const Coordinates::sRect& rect,
                                       MivoImgEditor* editor) -> std::shared_ptr<PicEditTask> {
    const auto engineFilter = std::dynamic_pointer_cast<RbCoreImage::RbCIFilter>(filter);
    return engineFilter ? MakeTask<TPicEditCoreImageFilter>(picture, engineFilter, rect, editor) : nullptr;
  };
  // Only the addresses are stored: the menu is filled when the service's start-up step is called,
  // not during Register.
  edits->InitPicEditMng = &PicEditMng::InitPicEditMng;
  edits->SavePicEditMng = &PicEditMng::SavePicEditMng;
  // The finished copy goes in as a whole. The move leaves edits null, so a further maker must be
  // set above this line.
  PictureEditService::Install(std::move(edits)).KeepForRun();
}

}  // namespace PicEditRegistration
