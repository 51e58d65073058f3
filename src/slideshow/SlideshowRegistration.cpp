/*
 * Makes the slideshow reachable from other parts of the program: Register enters five classes in
 * the class registry under their names, then installs a service whose methods pass straight on to
 * MivoSlideshowMng. The service has no state of its own, so a single instance is enough.
 */
#include "slideshow/SlideshowRegistration.h"

#include "core/ClassRegistry.h"
#include "slideshow/MivoSlideshowMng.h"
#include "slideshow/MivoSlideshowSettings.h"
#include "slideshow/SlideshowTransitions.h"

#include "viewer/ViewerServices.h"

#include <memory>

namespace SlideshowRegistration {
namespace {

// The slideshow's entry points: a show of a folder or of a picture viewer's files, and the
// dialog of the default settings.
class SlideshowLibraryService : public SlideshowService {
 public:
  bool IsAvailable() const override { return true; }
  void OpenSlideshow(const std::shared_ptr<OrvelFolder>& folder) override { MivoSlideshowMng::OpenSlideshow(folder); }
  void OpenFileSlideshow(const std::shared_ptr<OFList>& files) override { MivoSlideshowMng::OpenSlideshow(files); }
  // The result is dropped because OpenSettingWindow returns false on every path.
  void ShowSlideshowSettings() override { MivoSlideshowMng::OpenSettingWindow(); }
};

}  // namespace

void Register() {
  ClassRegistry::RegisterNamedClass<RbCIDissolveTransition>(QStringLiteral("RbCIDissolveTransition"));
  ClassRegistry::RegisterNamedClass<RbCIModTransition>(QStringLiteral("RbCIModTransition"));
  ClassRegistry::RegisterNamedClass<RbCIFlashTransition>(QStringLiteral("RbCIFlashTransition"));
  ClassRegistry::RegisterNamedClass<RbCIPageCurlTransition>(QStringLiteral("RbCIPageCurlTransition"));
  // The same string that FullTypeName returns for this class; keep the two alike.
  ClassRegistry::RegisterNamedClass<MivoSlideshowSettings>(QStringLiteral("MivoSlideshowSettings"));
  SlideshowService::Install(std::make_shared<SlideshowLibraryService>()).KeepForRun();
}

}  // namespace SlideshowRegistration
