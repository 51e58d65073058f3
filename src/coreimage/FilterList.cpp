// The one list of the engine's filters: a filter exists when its definition is named here.
#include "coreimage/Filter.h"

namespace fx {

namespace filters {
// Colour and geometry.
extern const FilterDef CIAffineTransform;
extern const FilterDef CIColorControls;
extern const FilterDef CIColorPosterize;
extern const FilterDef CIExposureAdjust;
extern const FilterDef CIGammaAdjust;
extern const FilterDef CIHueAdjust;
extern const FilterDef CISepiaTone;
// Area, warp and graph filters.
}  // namespace filters

namespace {
const FilterDef* const kFilters[] = {
    // Colour and geometry.
    &filters::CIAffineTransform,
    &filters::CIColorControls,
    &filters::CIColorPosterize,
    &filters::CIExposureAdjust,
    &filters::CIGammaAdjust,
    &filters::CIHueAdjust,
    &filters::CISepiaTone,
    // Area, warp and graph filters.
};
}  // namespace

std::span<const FilterDef* const> RegisteredFilters() { return kFilters; }

}  // namespace fx
