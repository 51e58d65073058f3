#pragma once
// RbCoreImage::RbCITransitionApplier draws frames of one transition between two pictures into a
// graphics: ExecuteFilter sets the time, takes the frame and draws it unscaled and unsmoothed at
// its extent, in the graphics' y-up coordinates (origin at the device's lower-left corner), only
// the part that lands on the device. Direct mode renders through a context kept for the last
// graphics (made again when another graphics comes in); offscreen mode through one made with
// the applier. Both give the same pixels. A transition offering TransitionCenter is given the
// middle of the graphics before each frame.
//
// Main thread only: the slide view makes one per change of picture and calls it from its paint
// event.
#include "coreimage/Context.h"
#include "coreimage/RbCITransition.h"

#include <QImage>

#include <memory>

class Graphics;

namespace RbCoreImage {

class RbCITransitionApplier {
 public:
  // Gives the transition its source and target (a null picture keeps what it had).
  // NilObjectException for a null transition; the transition's own errors go to the caller.
  RbCITransitionApplier(const QImage& source, const QImage& target, std::shared_ptr<RbCITransition> transition,
                        bool direct);

  const std::shared_ptr<RbCITransition>& Filter() const { return _Filter; }

  // Draws the frame for time t. Never throws: an error is logged under
  // "RbCoreImage.RbCITransitionApplier.ExecuteFilter" and the frame is not drawn. A null
  // graphics draws nothing (the time is still set).
  void ExecuteFilter(Graphics* graphics, double t);

 private:
  void ExecuteFilterDirect(Graphics& graphics, const fx::Image& image);
  void ExecuteFilterWithCGImage(Graphics& graphics, const fx::Image& image);
  // The effect's centre in the middle of the graphics, when the transition has one; its
  // failure is not the frame's.
  void SetCenter(const Graphics& graphics);
  // The frame's part inside the device, rendered by context and drawn at its place.
  static void Draw(const fx::Context& context, Graphics& graphics, const fx::Image& image);

  std::shared_ptr<RbCITransition> _Filter;
  // Offscreen mode's context, made by the constructor.
  std::unique_ptr<fx::Context> ctx;
  // Direct mode's context and the graphics it was made for (compared, never used).
  std::unique_ptr<fx::Context> RbGraphicsCtx;
  const Graphics* RbGraphics = nullptr;
  bool IsDirect = true;
};

}  // namespace RbCoreImage
