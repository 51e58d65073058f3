#include "picedit/PicEditRegistration.h"

#include "picedit/PicEditPrefCenter.h"
#include "picedit/TCopyPicture.h"
#include "picedit/TOpenImage.h"

#include "core/ClassRegistry.h"
#include "viewer/ViewerServices.h"

#include <memory>

namespace PicEditRegistration {
namespace {

// The picture output as it was, with the picture editing's opening step. The output commands'
// own library is not here yet, so the service stays unavailable and their items stay off.
class PicEditOpenImage : public PictureOutputService {
 public:
  std::shared_ptr<Task> MakeOpenImage(const std::filesystem::path& file) override {
    return MakeTask<TOpenImage>(file);
  }
};

}  // namespace

void Register() {
  ClassRegistry::RegisterNamedClass(QStringLiteral("TOpenImage"), TaskFactory<TOpenImage>());
  ClassRegistry::RegisterNamedClass(QStringLiteral("TCopyPicture"), TaskFactory<TCopyPicture>());
  PictureOutputService::Install(std::make_shared<PicEditOpenImage>()).KeepForRun();

  // The makers installed so far (the viewer windows' quarter turns and mirrors) stay.
  auto edits = std::make_shared<PictureEditService>(*PictureEditService::Get());
  edits->SavePicEditMng = &PicEditMng::SavePicEditMng;
  PictureEditService::Install(std::move(edits)).KeepForRun();
}

}  // namespace PicEditRegistration
