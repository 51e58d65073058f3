#include "picwindows/PicViewRegistration.h"

#include "picwindows/PictureViewerBaseWindow.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerSettings.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureWindowStatus.h"
#include "picwindows/TPicEditReflect.h"
#include "picwindows/TPicEditTurn.h"

#include "app/AppLifeCycle.h"
#include "app/AppMenuHandlers.h"
#include "app/AppStepSlots.h"
#include "core/ClassRegistry.h"
#include "files/OrvelFile.h"
#include "viewer/ViewerHooks.h"

namespace PicViewRegistration {

namespace {

bool IsPictureViewerWindow(const QWidget* window) {
  return dynamic_cast<const PictureViewerBaseWindow*>(window) != nullptr;
}

}  // namespace

void Register() {
  AppStepSlots::SetInitStep(QStringLiteral("InitPictureViewerSettings"),
                            &PictureViewerSettings::InitPictureViewerSettings);
  AppStepSlots::SetSaveStep(QStringLiteral("SavePictureViewerSettings"),
                            &PictureViewerSettings::SavePictureViewerSettings);
  // Quitting asks every picture viewer to close, and their windows keep the program running.
  AppLifeCycle::SetPictureViewers({
      &PictureViewerMng::CountViewer,
      [](int64_t index) {
        const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::GetViewerAtIndex(index);
        return !viewer || viewer->Close(true);
      },
      &IsPictureViewerWindow,
  });
  // The least quarter turn and mirror edits, until the picture editing registers its own;
  // registered by name so that the last action can be copied.
  ClassRegistry::RegisterNamedClass(QStringLiteral("TPicEditTurn"), TaskFactory<TPicEditTurn>());
  ClassRegistry::RegisterNamedClass(QStringLiteral("TPicEditReflect"), TaskFactory<TPicEditReflect>());
  ViewerHooks::EditTaskMakers makers = ViewerHooks::EditTasks();
  makers.Turn = [](bool clockwise) -> std::shared_ptr<PicEditTask> { return TPicEditTurn::Make(clockwise); };
  makers.Reflect = [](bool horizontal, bool vertical) -> std::shared_ptr<PicEditTask> {
    return TPicEditReflect::Make(horizontal, vertical);
  };
  ViewerHooks::SetEditTaskMakers(std::move(makers));

  // Pictures opened in the folder windows, the Window menu's picture tabs, and the application's
  // view of a picture viewer window.
  ViewerHooks::SetOpenBackground(&PictureViewerMng::OpenBackground);
  ViewerHooks::SetPictureViewerTables([] {
    std::vector<std::shared_ptr<ItemStatusTable>> tables;
    for (int64_t i = 0; i < PictureViewerMng::CountViewer(); ++i)
      if (const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::GetViewerAtIndex(i))
        tables.push_back(viewer->Status()->StatusTable());
    return tables;
  });
  ViewerHooks::SetActivatePictureViewer([](const std::shared_ptr<ItemStatus>& status) {
    return PictureViewerMng::ActivateViewerForStatus(std::dynamic_pointer_cast<PictureViewerStatus>(status));
  });
  AppMenuHandlers::SetPictureViewerSlots({
      &IsPictureViewerWindow,
      [](const QWidget* window) {
        const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::GetViewerFromWindow(window);
        const std::shared_ptr<OrvelFile> file = viewer ? viewer->File() : nullptr;
        return file && file->Exists() ? file->FolderItem() : std::filesystem::path();
      },
      &PictureViewerMng::RefreshAllPictureViewer,
  });
}

}  // namespace PicViewRegistration
