#pragma once
// Drawing operations on a Graphics for the picture layer: graphics state, transformation,
// shadow and image drawing without antialiasing. Coordinates are on-screen ones: origin at the
// top left, y down, positive angles turn clockwise.
//
// The context does not own the drawing: everything done through it (transformation, saved
// states, shadow, antialiasing off) stays on the Graphics after the context is gone. Callers
// bracket transformations between SaveGState and RestoreGState when they draw on afterwards.
// Used on the thread that owns the Graphics.
#include "core/Graphics.h"
#include "osbridge/CGGeometry.h"
#include "osbridge/CGImageRef.h"

namespace OSLib {

class CGContext {
 public:
  // NilObjectException for a null graphics.
  explicit CGContext(Graphics* graphics);

  Graphics& TargetGraphics() { return *graphics_; }

  void SaveGState();
  void RestoreGState();
  void TranslateCTM(float tx, float ty);
  // angle in radians.
  void RotateCTM(double angle);
  // The transform is applied to coordinates before the current one.
  void ConcatCTM(const CGAffineTransform& transform);
  // offset: horizontal, and vertical upwards; blur 0 gives a sharp shadow.
  void SetShadow(const CGSize& offset, float blur);

  // Switches antialiasing and smooth scaling off (they stay off), then scales the whole image
  // into rect. NilObjectException for a nil image, after switching off.
  void DrawImage(const CGImageRef& image, const CGRect& rect);
  // The image fitted into the target and centred, made smaller to fit but never larger, at
  // whole-pixel positions.
  void DrawImage(const CGImageRef& image);

 private:
  Graphics* graphics_;
};

}  // namespace OSLib
