#include "picwindows/PicViewRegistration.h"

#include "picwindows/PictureViewerSettings.h"

#include "app/AppStepSlots.h"

namespace PicViewRegistration {

void Register() {
  AppStepSlots::SetInitStep(QStringLiteral("InitPictureViewerSettings"),
                            &PictureViewerSettings::InitPictureViewerSettings);
  AppStepSlots::SetSaveStep(QStringLiteral("SavePictureViewerSettings"),
                            &PictureViewerSettings::SavePictureViewerSettings);
}

}  // namespace PicViewRegistration
