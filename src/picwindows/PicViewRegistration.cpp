#include "picwindows/PicViewRegistration.h"

#include "picwindows/PictureViewerBaseWindow.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerSettings.h"
#include "picwindows/TPicEditReflect.h"
#include "picwindows/TPicEditTurn.h"

#include "app/AppLifeCycle.h"
#include "app/AppStepSlots.h"
#include "core/ClassRegistry.h"
#include "viewer/ViewerHooks.h"

namespace PicViewRegistration {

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
      [](const QWidget* window) { return dynamic_cast<const PictureViewerBaseWindow*>(window) != nullptr; },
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
}

}  // namespace PicViewRegistration
