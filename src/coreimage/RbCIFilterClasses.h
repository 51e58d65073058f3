#pragma once
// The twenty-one filter classes: each binds one engine filter in its constructor, with its display
// name from the message catalogue, and adds typed setters named after the parameter keys they
// write. Numbers are recorded as doubles whatever the setter takes; centres as points. Each class
// is made by its plain name with no arguments (archives, the filter factory). A filter whose
// engine name is unknown throws KeyNotFoundException from its constructor.
//
// One thread at a time, like every filter.
#include "coreimage/RbCIFilter.h"

#include <QTransform>

#include <cstdint>
#include <optional>

class RbCIKaleidoscope : public RbCoreImage::RbCIFilter {
 public:
  RbCIKaleidoscope();
  QString FullTypeName() const override { return QStringLiteral("RbCIKaleidoscope"); }
  void inputCenter(float x, float y, bool relative);
  void inputAngle(float value);
};

class RbCIUnsharpMask : public RbCoreImage::RbCIFilter {
 public:
  RbCIUnsharpMask();
  QString FullTypeName() const override { return QStringLiteral("RbCIUnsharpMask"); }
  void inputRadius(float value);
  void inputIntensity(float value);
};

class RbCIAffineTransform : public RbCoreImage::RbCIFilter {
 public:
  RbCIAffineTransform();
  QString FullTypeName() const override { return QStringLiteral("RbCIAffineTransform"); }
  // NilObjectException for an empty transform. Passed unrecorded, so never archived.
  void inputTransform(const std::optional<QTransform>& transform);
};

class RbCISepiaTone : public RbCoreImage::RbCIFilter {
 public:
  RbCISepiaTone();
  QString FullTypeName() const override { return QStringLiteral("RbCISepiaTone"); }
  void inputIntensity(float value);
};

class RbCIColorPosterize : public RbCoreImage::RbCIFilter {
 public:
  RbCIColorPosterize();
  QString FullTypeName() const override { return QStringLiteral("RbCIColorPosterize"); }
  void inputLevels(float value);
};

class RbCIHueAdjust : public RbCoreImage::RbCIFilter {
 public:
  RbCIHueAdjust();
  QString FullTypeName() const override { return QStringLiteral("RbCIHueAdjust"); }
  void inputAngle(double value);
};

class RbCIColorControls : public RbCoreImage::RbCIFilter {
 public:
  RbCIColorControls();
  QString FullTypeName() const override { return QStringLiteral("RbCIColorControls"); }
  void inputSaturation(float value);
  void inputBrightness(float value);
  void inputContrast(float value);
};

class RbCIExposureAdjust : public RbCoreImage::RbCIFilter {
 public:
  RbCIExposureAdjust();
  QString FullTypeName() const override { return QStringLiteral("RbCIExposureAdjust"); }
  void inputEV(float value);
};

class RbCIGammaAdjust : public RbCoreImage::RbCIFilter {
 public:
  RbCIGammaAdjust();
  QString FullTypeName() const override { return QStringLiteral("RbCIGammaAdjust"); }
  void inputPower(float value);
};

class RbCIBloom : public RbCoreImage::RbCIFilter {
 public:
  RbCIBloom();
  QString FullTypeName() const override { return QStringLiteral("RbCIBloom"); }
  void inputRadius(float value);
  void inputIntensity(float value);
};

class RbCIEdgeWork : public RbCoreImage::RbCIFilter {
 public:
  RbCIEdgeWork();
  QString FullTypeName() const override { return QStringLiteral("RbCIEdgeWork"); }
  void inputRadius(float value);
};

class RbCIEdges : public RbCoreImage::RbCIFilter {
 public:
  RbCIEdges();
  QString FullTypeName() const override { return QStringLiteral("RbCIEdges"); }
  void inputIntensity(float value);
};

class RbCIGloom : public RbCoreImage::RbCIFilter {
 public:
  RbCIGloom();
  QString FullTypeName() const override { return QStringLiteral("RbCIGloom"); }
  void inputRadius(float value);
  void inputIntensity(float value);
};

class RbCICrystallize : public RbCoreImage::RbCIFilter {
 public:
  RbCICrystallize();
  QString FullTypeName() const override { return QStringLiteral("RbCICrystallize"); }
  // Always a fraction of the input.
  void inputCenter(float x, float y);
  void inputRadius(int64_t value);
};

class RbCIPixellate : public RbCoreImage::RbCIFilter {
 public:
  RbCIPixellate();
  QString FullTypeName() const override { return QStringLiteral("RbCIPixellate"); }
  void inputScale(float value);
  void inputCenter(float x, float y, bool relative);
};

class RbCIPointillize : public RbCoreImage::RbCIFilter {
 public:
  RbCIPointillize();
  QString FullTypeName() const override { return QStringLiteral("RbCIPointillize"); }
  void inputRadius(float value);
  void inputCenter(float x, float y, bool relative);
};

class RbCITriangleTile : public RbCoreImage::RbCIFilter {
 public:
  RbCITriangleTile();
  QString FullTypeName() const override { return QStringLiteral("RbCITriangleTile"); }
  void inputCenter(float x, float y, bool relative);
  void inputAngle(float value);
  void inputWidth(float value);
};

class RbCIGaussianBlur : public RbCoreImage::RbCIFilter {
 public:
  RbCIGaussianBlur();
  QString FullTypeName() const override { return QStringLiteral("RbCIGaussianBlur"); }
  void inputRadius(float value);
};

class RbCIMotionBlur : public RbCoreImage::RbCIFilter {
 public:
  RbCIMotionBlur();
  QString FullTypeName() const override { return QStringLiteral("RbCIMotionBlur"); }
  void inputAngle(float value);
  void inputRadius(float value);
};

class RbCINoiseReduction : public RbCoreImage::RbCIFilter {
 public:
  RbCINoiseReduction();
  QString FullTypeName() const override { return QStringLiteral("RbCINoiseReduction"); }
  void inputNoiseLevel(float value);
  void inputSharpness(float value);
};

class RbCIZoomBlur : public RbCoreImage::RbCIFilter {
 public:
  RbCIZoomBlur();
  QString FullTypeName() const override { return QStringLiteral("RbCIZoomBlur"); }
  void inputAmount(float value);
  void inputCenter(float x, float y, bool relative);
};

// The names of the twenty-one classes, in the order above.
const QStringList& RbCIFilterClassNames();
