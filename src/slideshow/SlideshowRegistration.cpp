#include "slideshow/SlideshowRegistration.h"

#include "core/ClassRegistry.h"
#include "slideshow/MivoSlideshowSettings.h"
#include "slideshow/SlideshowTransitions.h"

#include "viewer/ViewerServices.h"

#include <memory>

namespace SlideshowRegistration {
namespace {

// The slideshow as far as this library goes so far: its settings, transitions and the window
// that runs a show, without the entry points that start one or the settings dialog, so the
// service keeps the unavailable answers.
class SlideshowLibraryService : public SlideshowService {};

}  // namespace

void Register() {
  ClassRegistry::RegisterNamedClass<RbCIDissolveTransition>(QStringLiteral("RbCIDissolveTransition"));
  ClassRegistry::RegisterNamedClass<RbCIModTransition>(QStringLiteral("RbCIModTransition"));
  ClassRegistry::RegisterNamedClass<RbCIFlashTransition>(QStringLiteral("RbCIFlashTransition"));
  ClassRegistry::RegisterNamedClass<RbCIPageCurlTransition>(QStringLiteral("RbCIPageCurlTransition"));
  ClassRegistry::RegisterNamedClass<MivoSlideshowSettings>(QStringLiteral("MivoSlideshowSettings"));
  SlideshowService::Install(std::make_shared<SlideshowLibraryService>()).KeepForRun();
}

}  // namespace SlideshowRegistration
