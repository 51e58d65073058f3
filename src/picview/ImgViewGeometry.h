#pragma once
// The model behind a picture view: the picture's size, the view's size, the display scale, the
// two scroll offsets, the selection and the guides, with the placement of the picture in the
// view and the mappings between view points and picture pixels. No window is involved, so every
// formula is testable on its own; MivoImgView paints and raises events around it.
//
// Units: view points (the view's coordinates), picture pixels (the selection and the guides).
// The scale is view points per picture pixel. Each value is computed in doubles and truncated
// toward zero (saturating) where it is stored.
//
// The offsets are clamped to their range when they are written. Resizing the view or changing
// the picture can leave a stored offset outside the new range until the next write; every
// placement then uses the offset clamped to the current range, so all of them agree.
#include "core/Coordinates.h"

#include <cstdint>
#include <vector>

class ImgViewGeometry {
 public:
  // A picture of w x h pixels; HasPicture() stays false until the first call.
  void SetPictureSize(int64_t w, int64_t h);
  void ClearPicture();
  bool HasPicture() const { return hasPicture_; }
  int64_t PictureWidth() const { return pw_; }
  int64_t PictureHeight() const { return ph_; }

  void SetViewSize(int64_t w, int64_t h);
  int64_t ViewWidth() const { return vw_; }
  int64_t ViewHeight() const { return vh_; }

  double Scale() const { return scale_; }
  // Ignores a value not above 0 (NaN too) and the current one. Otherwise keeps the picture
  // point at the view's centre there by scaling the offsets, clamped to the new range.
  // True when the scale changed (the offsets' re-clamping is not reported).
  bool SetScale(double v);

  int64_t ScrollX() const { return scrollX_; }
  int64_t ScrollY() const { return scrollY_; }
  // Each clamps to its range; true when a stored offset changed.
  bool SetScrollX(int64_t v);
  bool SetScrollY(int64_t v);
  bool SetScrollXY(int64_t x, int64_t y);

  struct FitResult {
    bool scaleChanged = false;
    bool scrollChanged = false;
  };
  // Fits the picture into the view, never above maxScale, and centres it.
  FitResult SetScalAuto(double maxScale);

  int64_t ScrollXMaximum() const;
  int64_t ScrollYMaximum() const;
  int64_t ScrollXMinimum() const { return -ScrollXMaximum(); }
  int64_t ScrollYMinimum() const { return -ScrollYMaximum(); }

  // The part of the view the picture covers.
  Coordinates::sRect ImageArea() const;
  // The picture's whole rectangle in view points, not clipped to the view.
  Coordinates::sRect ImagePlacement() const;
  // The visible part of the picture, in picture pixels.
  Coordinates::sRect ImageSourceArea() const;
  // The parts of the view the picture does not cover (left, top, right, bottom bands).
  std::vector<Coordinates::sRect> BackgroundArea() const;
  // (0, 0, PW, PH).
  Coordinates::sRect ImageSourceRect() const;
  // Picture pixels to view points and back; neither clips. Without a picture both return r.
  // ToViewRect rounds the size, ToSourceRect too; positions are truncated.
  Coordinates::sRect ToViewRect(Coordinates::sRect r) const;
  Coordinates::sRect ToSourceRect(Coordinates::sRect r) const;

  // Where a copy of the whole picture pre-scaled to w x h view points goes: centred on the
  // covered area and shifted by the offsets, as ToViewRect places the picture.
  Coordinates::sPoint CachePosition(double w, double h) const;

  // The selection in picture pixels, as stored (empty when w or h is below 1).
  Coordinates::sRect Selection() const { return selection_; }
  void SetSelection(Coordinates::sRect r) { selection_ = r; }
  bool HasSelection() const { return selection_.w >= 1 && selection_.h >= 1; }

  // The rectangles of the selection's width and height labels, 60 x 20 view points, where a
  // click asks for a typed value: the width label centred over the top edge with its bottom 5
  // points above it, the height label with its right side 5 points left of the left edge.
  // (0, 0, 0, 0) without a selection.
  Coordinates::sRect SelSizeArea(bool widthLabel) const;

  // The edge bands of the selection that a point lies in: within 3 view points across an edge's
  // line (however far along it). None without a selection at least 1 x 1 on screen.
  struct Bands {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    bool Any() const { return left || top || right || bottom; }
  };
  Bands BandsAt(int64_t x, int64_t y) const;
  // Whether a view point lies in the selection's inner area (3 points inside every edge).
  bool InInnerArea(int64_t x, int64_t y) const;
  // Whether a view point hits one of the size labels.
  bool InSizeLabel(int64_t x, int64_t y) const;

  // One zoom step: halves from 1.0 upward, fifths below it. Zooming out from 0.2 or below gives
  // 0 or less, which a scale write ignores.
  static double ZoomInScale(double s);
  static double ZoomOutScale(double s);

  // Guides in picture pixels; negative = none.
  int64_t GuideX = -1;
  int64_t GuideY = -1;
  bool ShowGuideAlways() const { return showGuideAlways_; }
  // Clearing it also clears both guides.
  void SetShowGuideAlways(bool on);
  // Moves the guides for the pointer at (x, y) in view points. With a selection they mark an
  // edge within 3 points of the pointer (right and bottom edges win) and vanish elsewhere;
  // without one they follow the pointer while ShowGuideAlways is set. True when the caller
  // must repaint (always while following the pointer).
  bool UpdateGrid(int64_t x, int64_t y);

 private:
  int64_t EffectiveScrollX() const;
  int64_t EffectiveScrollY() const;

  bool hasPicture_ = false;
  int64_t pw_ = 0;
  int64_t ph_ = 0;
  int64_t vw_ = 0;
  int64_t vh_ = 0;
  double scale_ = 1.0;
  int64_t scrollX_ = 0;
  int64_t scrollY_ = 0;
  Coordinates::sRect selection_;
  bool showGuideAlways_ = false;
};
