#pragma once
// The slideshow's four transitions: each binds its engine filter and its display name in its
// constructor, at the engine's defaults. The flash also offers its centre to the applier (which
// gives it the middle of the drawing area on every frame) and setters for its other parameters.
// Made by MivoSlideshowMng::TransitionForName, or by class name from archives.
//
// Main thread only, like every transition: the slideshow's settings, view and dialog share them.
#include "coreimage/RbCITransition.h"

#include <QColor>

class RbCIDissolveTransition : public RbCoreImage::RbCITransition {
 public:
  RbCIDissolveTransition();
  QString FullTypeName() const override { return QStringLiteral("RbCIDissolveTransition"); }
};

class RbCIModTransition : public RbCoreImage::RbCITransition {
 public:
  RbCIModTransition();
  QString FullTypeName() const override { return QStringLiteral("RbCIModTransition"); }
};

class RbCIPageCurlTransition : public RbCoreImage::RbCITransition {
 public:
  RbCIPageCurlTransition();
  QString FullTypeName() const override { return QStringLiteral("RbCIPageCurlTransition"); }
};

class RbCIFlashTransition : public RbCoreImage::RbCITransition, public RbCoreImage::TransitionCenter {
 public:
  RbCIFlashTransition();
  QString FullTypeName() const override { return QStringLiteral("RbCIFlashTransition"); }

  // Centre and colour change with every picture, so they go to the filter unrecorded.
  void inputCenter(float x, float y) override;
  void inputColor(const QColor& colour);
  // The flash's reach: the rectangle (0, 0, width, height), unrecorded like the centre.
  void inputExtent(float width, float height);
  // The numbers are recorded in the filter's settings.
  void inputMaxStriationRadius(double value);
  void inputStriationStrength(double value);
  void inputStriationContrast(double value);
  void inputFadeThreshold(double value);
};
