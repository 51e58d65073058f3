/*
 * Makes the filter classes available by name to two users. One table maps type names to makers;
 * Register hands every entry to ClassRegistry, and MakeFilter looks names up in the same table as
 * the factory of the picture editing service. That factory is added to a copy of the current
 * service, which then replaces it, so a service has to be in place before Register runs.
 */
#include "coreimage/CoreImageRegistration.h"

#include "core/ClassRegistry.h"
#include "coreimage/RbCICustom.h"
#include "coreimage/RbCIFilterClasses.h"
#include "coreimage/RbCITransition.h"

#include "viewer/ViewerServices.h"

#include <functional>
#include <map>
#include <memory>

namespace CoreImageRegistration {
namespace {

using Maker = std::function<std::shared_ptr<Object>()>;

template <class T>
Maker MakerOf() {
  return [] { return std::shared_ptr<Object>(std::make_shared<T>()); };
}

// Every class an archive may make, by its full type name.
const std::map<QString, Maker>& Makers() {
  // The keys are the names archives are matched by, so changing one leaves archives written with
  // the old name without a maker. Built on the first call and shared afterwards; a class added
  // here becomes available to archives and to MakeFilter alike.
  static const std::map<QString, Maker> makers = {
      {QStringLiteral("RbCoreImage.RbCIFilter"), MakerOf<RbCoreImage::RbCIFilter>()},
      {QStringLiteral("RbCoreImage.PointVector"), MakerOf<RbCoreImage::PointVector>()},
      {QStringLiteral("RbCoreImage.RbCITransition"), MakerOf<RbCoreImage::RbCITransition>()},
      {QStringLiteral("RbCIKaleidoscope"), MakerOf<RbCIKaleidoscope>()},
      {QStringLiteral("RbCIUnsharpMask"), MakerOf<RbCIUnsharpMask>()},
      {QStringLiteral("RbCIAffineTransform"), MakerOf<RbCIAffineTransform>()},
      {QStringLiteral("RbCISepiaTone"), MakerOf<RbCISepiaTone>()},
      {QStringLiteral("RbCIColorPosterize"), MakerOf<RbCIColorPosterize>()},
      {QStringLiteral("RbCIHueAdjust"), MakerOf<RbCIHueAdjust>()},
      {QStringLiteral("RbCIColorControls"), MakerOf<RbCIColorControls>()},
      {QStringLiteral("RbCIExposureAdjust"), MakerOf<RbCIExposureAdjust>()},
      {QStringLiteral("RbCIGammaAdjust"), MakerOf<RbCIGammaAdjust>()},
      {QStringLiteral("RbCIBloom"), MakerOf<RbCIBloom>()},
      {QStringLiteral("RbCIEdgeWork"), MakerOf<RbCIEdgeWork>()},
      {QStringLiteral("RbCIEdges"), MakerOf<RbCIEdges>()},
      {QStringLiteral("RbCIGloom"), MakerOf<RbCIGloom>()},
      {QStringLiteral("RbCICrystallize"), MakerOf<RbCICrystallize>()},
      {QStringLiteral("RbCIPixellate"), MakerOf<RbCIPixellate>()},
      {QStringLiteral("RbCIPointillize"), MakerOf<RbCIPointillize>()},
      {QStringLiteral("RbCITriangleTile"), MakerOf<RbCITriangleTile>()},
      {QStringLiteral("RbCIGaussianBlur"), MakerOf<RbCIGaussianBlur>()},
      {QStringLiteral("RbCIMotionBlur"), MakerOf<RbCIMotionBlur>()},
      {QStringLiteral("RbCINoiseReduction"), MakerOf<RbCINoiseReduction>()},
      {QStringLiteral("RbCIZoomBlur"), MakerOf<RbCIZoomBlur>()},
      {QStringLiteral("RbCICustom"), MakerOf<RbCICustom>()},
      {QStringLiteral("RbCustomCIHSVAdjust"), MakerOf<RbCustomCIHSVAdjust>()},
  };
  return makers;
}

// A filter class by name with its defaults; null for a name that is not a filter class.
std::shared_ptr<Object> MakeFilter(const QString& className) {
  // The match is exact: RbCIBloom is found, RbCoreImage.RbCIBloom is not. PointVector is in the
  // table for archives only, and another class that is not a filter would need the same exclusion
  // here.
  const auto it = Makers().find(className);
  if (it == Makers().end() || className == QStringLiteral("RbCoreImage.PointVector")) return nullptr;
  return it->second();
}

}  // namespace

void Register() {
  for (const auto& [name, maker] : Makers()) ClassRegistry::RegisterNamedClass(name, maker);
  // Guards only the service step; the names above are registered again on each call. The flag has
  // no lock, so calls must stay on one thread.
  static bool installed = false;
  if (installed) return;
  installed = true;
  // Copying the current service keeps whatever its other members were already set to.
  auto edits = std::make_shared<PictureEditService>(*PictureEditService::Get());
  edits->CoreImageFilterFactory = &MakeFilter;
  PictureEditService::Install(std::move(edits)).KeepForRun();
}

}  // namespace CoreImageRegistration
