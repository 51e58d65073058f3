#include "picwindows/PicViewRegistration.h"

#include "picwindows/PictureViewerBaseWindow.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerSettings.h"

#include "app/AppLifeCycle.h"
#include "app/AppStepSlots.h"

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
}

}  // namespace PicViewRegistration
