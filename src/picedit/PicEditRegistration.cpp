#include "picedit/PicEditRegistration.h"

#include "picedit/PicEditPrefCenter.h"
#include "picedit/TCopyPicture.h"
#include "picedit/TOpenImage.h"

#include "core/ClassRegistry.h"
#include "viewer/ViewerServices.h"

#include <memory>

namespace PicEditRegistration {

void Register() {
  ClassRegistry::RegisterNamedClass(QStringLiteral("TOpenImage"), TaskFactory<TOpenImage>());
  ClassRegistry::RegisterNamedClass(QStringLiteral("TCopyPicture"), TaskFactory<TCopyPicture>());

  // The makers installed so far (the viewer windows' quarter turns and mirrors) stay.
  auto edits = std::make_shared<PictureEditService>(*PictureEditService::Get());
  edits->OpenImage = [](const std::filesystem::path& file) -> std::shared_ptr<Task> {
    return MakeTask<TOpenImage>(file);
  };
  edits->SavePicEditMng = &PicEditMng::SavePicEditMng;
  PictureEditService::Install(std::move(edits)).KeepForRun();
}

}  // namespace PicEditRegistration
