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
extern const FilterDef CIBloom;
extern const FilterDef CICrystallize;
extern const FilterDef CIEdgeWork;
extern const FilterDef CIEdges;
extern const FilterDef CIGaussianBlur;
extern const FilterDef CIGloom;
extern const FilterDef CIKaleidoscope;
extern const FilterDef CIMotionBlur;
extern const FilterDef CINoiseReduction;
extern const FilterDef CIPixellate;
extern const FilterDef CIPointillize;
extern const FilterDef CITriangleTile;
extern const FilterDef CIUnsharpMask;
extern const FilterDef CIZoomBlur;
// Transitions: a source, a target and a time.
extern const FilterDef CIDissolveTransition;
extern const FilterDef CIFlashTransition;
extern const FilterDef CIModTransition;
extern const FilterDef CIPageCurlTransition;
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
    &filters::CIBloom,
    &filters::CICrystallize,
    &filters::CIEdgeWork,
    &filters::CIEdges,
    &filters::CIGaussianBlur,
    &filters::CIGloom,
    &filters::CIKaleidoscope,
    &filters::CIMotionBlur,
    &filters::CINoiseReduction,
    &filters::CIPixellate,
    &filters::CIPointillize,
    &filters::CITriangleTile,
    &filters::CIUnsharpMask,
    &filters::CIZoomBlur,
    // Transitions.
    &filters::CIDissolveTransition,
    &filters::CIFlashTransition,
    &filters::CIModTransition,
    &filters::CIPageCurlTransition,
};
}  // namespace

std::span<const FilterDef* const> RegisteredFilters() { return kFilters; }

}  // namespace fx
