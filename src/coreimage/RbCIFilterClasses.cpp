/*
 * Gives single engine filters a class each, with typed setters in place of free key names. Every
 * constructor signs Settings for its own class and then binds its engine filter with a display
 * text, so an object is ready for values as soon as it is made. The setters only turn their
 * arguments into a double, a PointVector or an engine value and leave passing and recording to the
 * inherited SetValueForKey. RbCIFilterClassNames lists the classes by name.
 */
#include "coreimage/RbCIFilterClasses.h"

#include "core/Exceptions.h"
#include "messages/MC.h"

RbCIKaleidoscope::RbCIKaleidoscope() {
  // Sign has to come first: it replaces Settings, and InitWithFilterName records the filter and
  // display names there. The base constructor's signature was made for the base class, so an
  // archive written with it would not belong to this one. The constructors below follow the same
  // order.
  Sign();
  InitWithFilterName(QStringLiteral("CIKaleidoscope"), MC::Act_Kaleidoscope());
}
void RbCIKaleidoscope::inputCenter(float x, float y, bool relative) {
  // A relative centre is a fraction of the input's size: (0.5, 0.5) on 640 by 480 means the pixel
  // (320, 240), worked out again for each input. An absolute one is passed as it stands.
  SetValueForKey(std::make_shared<RbCoreImage::PointVector>(x, y, relative), QStringLiteral("inputCenter"));
}
// Widening a float is exact but keeps its rounding: 0.1f is passed and recorded as about
// 0.1000000015.
void RbCIKaleidoscope::inputAngle(float value) { SetValueForKey(double(value), QStringLiteral("inputAngle")); }

RbCIUnsharpMask::RbCIUnsharpMask() {
  Sign();
  InitWithFilterName(QStringLiteral("CIUnsharpMask"), MC::Act_Sharp());
}
void RbCIUnsharpMask::inputRadius(float value) { SetValueForKey(double(value), QStringLiteral("inputRadius")); }
// Radius and intensity have keys of their own, so setting one leaves the other as it was.
void RbCIUnsharpMask::inputIntensity(float value) { SetValueForKey(double(value), QStringLiteral("inputIntensity")); }

RbCIAffineTransform::RbCIAffineTransform() {
  Sign();
  InitWithFilterName(QStringLiteral("CIAffineTransform"), MC::Act_AffineTransform());
}
void RbCIAffineTransform::inputTransform(const std::optional<QTransform>& transform) {
  // An empty optional is refused here, before the engine filter is touched.
  if (!transform) throw NilObjectException();
  // This goes to the overload for engine values, which records nothing: the archive carries no
  // transform, and a filter rebuilt from it has the default one until this is called again.
  SetValueForKey(fx::Value(*transform), QStringLiteral("inputTransform"));
}

RbCISepiaTone::RbCISepiaTone() {
  Sign();
  InitWithFilterName(QStringLiteral("CISepiaTone"), MC::Act_SepiaTone());
}
void RbCISepiaTone::inputIntensity(float value) { SetValueForKey(double(value), QStringLiteral("inputIntensity")); }

RbCIColorPosterize::RbCIColorPosterize() {
  Sign();
  InitWithFilterName(QStringLiteral("CIColorPosterize"), MC::Act_Posterize());
}
void RbCIColorPosterize::inputLevels(float value) { SetValueForKey(double(value), QStringLiteral("inputLevels")); }

RbCIHueAdjust::RbCIHueAdjust() {
  Sign();
  // RbCustomCIHSVAdjust binds the same engine filter as its sub-filter 0, but names it after the
  // engine filter instead of this text.
  InitWithFilterName(QStringLiteral("CIHueAdjust"), MC::Act_HueAdjust());
}
// Already a double, so the angle is passed without float rounding. It is in radians, as in
// RbCustomCIHSVAdjust::InputHue: a quarter turn is about 1.5708.
void RbCIHueAdjust::inputAngle(double value) { SetValueForKey(value, QStringLiteral("inputAngle")); }

RbCIColorControls::RbCIColorControls() {
  Sign();
  // RbCustomCIHSVAdjust carries the same display text, so the text does not tell the two apart;
  // the class in the signature does.
  InitWithFilterName(QStringLiteral("CIColorControls"), MC::Act_AdjustColor());
}
// Saturation is a factor that changes nothing at 1, whereas brightness below is an offset that
// changes nothing at 0.
void RbCIColorControls::inputSaturation(float value) { SetValueForKey(double(value), QStringLiteral("inputSaturation")); }
void RbCIColorControls::inputBrightness(float value) { SetValueForKey(double(value), QStringLiteral("inputBrightness")); }
void RbCIColorControls::inputContrast(float value) { SetValueForKey(double(value), QStringLiteral("inputContrast")); }

RbCIExposureAdjust::RbCIExposureAdjust() {
  Sign();
  InitWithFilterName(QStringLiteral("CIExposureAdjust"), MC::Act_ExposureAdjust());
}
void RbCIExposureAdjust::inputEV(float value) { SetValueForKey(double(value), QStringLiteral("inputEV")); }

RbCIGammaAdjust::RbCIGammaAdjust() {
  Sign();
  InitWithFilterName(QStringLiteral("CIGammaAdjust"), MC::Act_GammaAdjust());
}
void RbCIGammaAdjust::inputPower(float value) { SetValueForKey(double(value), QStringLiteral("inputPower")); }

RbCIBloom::RbCIBloom() {
  Sign();
  // Takes the same two parameter keys as RbCIGloom; the two classes differ in the engine filter
  // and the display text.
  InitWithFilterName(QStringLiteral("CIBloom"), MC::Act_Bloom());
}
void RbCIBloom::inputRadius(float value) { SetValueForKey(double(value), QStringLiteral("inputRadius")); }
void RbCIBloom::inputIntensity(float value) { SetValueForKey(double(value), QStringLiteral("inputIntensity")); }

RbCIEdgeWork::RbCIEdgeWork() {
  Sign();
  InitWithFilterName(QStringLiteral("CIEdgeWork"), MC::Act_EdgeWork());
}
void RbCIEdgeWork::inputRadius(float value) { SetValueForKey(double(value), QStringLiteral("inputRadius")); }

RbCIEdges::RbCIEdges() {
  Sign();
  // The display text is worded differently from the engine name, so look this filter up by CIEdges
  // and not by what the user sees.
  InitWithFilterName(QStringLiteral("CIEdges"), MC::Act_FindEdge());
}
void RbCIEdges::inputIntensity(float value) { SetValueForKey(double(value), QStringLiteral("inputIntensity")); }

RbCIGloom::RbCIGloom() {
  Sign();
  InitWithFilterName(QStringLiteral("CIGloom"), MC::Act_Gloom());
}
void RbCIGloom::inputRadius(float value) { SetValueForKey(double(value), QStringLiteral("inputRadius")); }
void RbCIGloom::inputIntensity(float value) { SetValueForKey(double(value), QStringLiteral("inputIntensity")); }

RbCICrystallize::RbCICrystallize() {
  Sign();
  InitWithFilterName(QStringLiteral("CICrystallize"), MC::Act_Crystallize());
}
void RbCICrystallize::inputCenter(float x, float y) {
  // There is no flag for absolute points here: x and y are always fractions, so (0.5, 0.5) on an
  // input of 300 by 200 is (150, 100).
  SetValueForKey(std::make_shared<RbCoreImage::PointVector>(x, y, true), QStringLiteral("inputCenter"));
}
// The whole number becomes a double, which is the kind of number that InitWithArchive passes on
// when it reads the settings back.
void RbCICrystallize::inputRadius(int64_t value) { SetValueForKey(double(value), QStringLiteral("inputRadius")); }

RbCIPixellate::RbCIPixellate() {
  Sign();
  InitWithFilterName(QStringLiteral("CIPixellate"), MC::Act_Pixellate());
}
void RbCIPixellate::inputScale(float value) { SetValueForKey(double(value), QStringLiteral("inputScale")); }
void RbCIPixellate::inputCenter(float x, float y, bool relative) {
  // With relative false, x and y are engine coordinates, counted upwards from the bottom edge, and
  // do not follow a change of input.
  SetValueForKey(std::make_shared<RbCoreImage::PointVector>(x, y, relative), QStringLiteral("inputCenter"));
}

RbCIPointillize::RbCIPointillize() {
  Sign();
  InitWithFilterName(QStringLiteral("CIPointillize"), MC::Act_Pointillize());
}
void RbCIPointillize::inputRadius(float value) { SetValueForKey(double(value), QStringLiteral("inputRadius")); }
void RbCIPointillize::inputCenter(float x, float y, bool relative) {
  // A relative centre may be set before there is an input: the engine gets (0, 0) for the time
  // being, and the real pixels when the output is asked for.
  SetValueForKey(std::make_shared<RbCoreImage::PointVector>(x, y, relative), QStringLiteral("inputCenter"));
}

RbCITriangleTile::RbCITriangleTile() {
  Sign();
  InitWithFilterName(QStringLiteral("CITriangleTile"), MC::Act_TriangleTile());
}
void RbCITriangleTile::inputCenter(float x, float y, bool relative) {
  // Each call makes a new PointVector, so a point recorded earlier is not altered through this
  // setter.
  SetValueForKey(std::make_shared<RbCoreImage::PointVector>(x, y, relative), QStringLiteral("inputCenter"));
}
void RbCITriangleTile::inputAngle(float value) { SetValueForKey(double(value), QStringLiteral("inputAngle")); }
void RbCITriangleTile::inputWidth(float value) { SetValueForKey(double(value), QStringLiteral("inputWidth")); }

RbCIGaussianBlur::RbCIGaussianBlur() {
  Sign();
  // The display text speaks of soft focus, while the archive's FilterName holds CIGaussianBlur,
  // the name by which the filter is bound again.
  InitWithFilterName(QStringLiteral("CIGaussianBlur"), MC::Act_SoftFocus());
}
void RbCIGaussianBlur::inputRadius(float value) { SetValueForKey(double(value), QStringLiteral("inputRadius")); }

RbCIMotionBlur::RbCIMotionBlur() {
  Sign();
  InitWithFilterName(QStringLiteral("CIMotionBlur"), MC::Act_MotionBlur());
}
void RbCIMotionBlur::inputAngle(float value) { SetValueForKey(double(value), QStringLiteral("inputAngle")); }
void RbCIMotionBlur::inputRadius(float value) { SetValueForKey(double(value), QStringLiteral("inputRadius")); }

RbCINoiseReduction::RbCINoiseReduction() {
  Sign();
  InitWithFilterName(QStringLiteral("CINoiseReduction"), MC::Act_NoiseReduction());
}
void RbCINoiseReduction::inputNoiseLevel(float value) { SetValueForKey(double(value), QStringLiteral("inputNoiseLevel")); }
void RbCINoiseReduction::inputSharpness(float value) { SetValueForKey(double(value), QStringLiteral("inputSharpness")); }

RbCIZoomBlur::RbCIZoomBlur() {
  Sign();
  InitWithFilterName(QStringLiteral("CIZoomBlur"), MC::Act_ZoomBlur());
}
void RbCIZoomBlur::inputAmount(float value) { SetValueForKey(double(value), QStringLiteral("inputAmount")); }
void RbCIZoomBlur::inputCenter(float x, float y, bool relative) {
  // For a relative centre the fractions are recorded, so an archive made with one picture fits a
  // picture of another size.
  SetValueForKey(std::make_shared<RbCoreImage::PointVector>(x, y, relative), QStringLiteral("inputCenter"));
}

const QStringList& RbCIFilterClassNames() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference. The names are typed by hand in the order of the constructors above: a new class
  // does not appear until its name is added. The composite filters are not listed.
  static const QStringList names = {
      QStringLiteral("RbCIKaleidoscope"),
      QStringLiteral("RbCIUnsharpMask"),
      QStringLiteral("RbCIAffineTransform"),
      QStringLiteral("RbCISepiaTone"),
      QStringLiteral("RbCIColorPosterize"),
      QStringLiteral("RbCIHueAdjust"),
      QStringLiteral("RbCIColorControls"),
      QStringLiteral("RbCIExposureAdjust"),
      QStringLiteral("RbCIGammaAdjust"),
      QStringLiteral("RbCIBloom"),
      QStringLiteral("RbCIEdgeWork"),
      QStringLiteral("RbCIEdges"),
      QStringLiteral("RbCIGloom"),
      QStringLiteral("RbCICrystallize"),
      QStringLiteral("RbCIPixellate"),
      QStringLiteral("RbCIPointillize"),
      QStringLiteral("RbCITriangleTile"),
      QStringLiteral("RbCIGaussianBlur"),
      QStringLiteral("RbCIMotionBlur"),
      QStringLiteral("RbCINoiseReduction"),
      QStringLiteral("RbCIZoomBlur"),
  };
  return names;
}
