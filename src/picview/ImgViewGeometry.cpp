/*
 * Turns a picture size, a view size, a scale and two scroll offsets into rectangles for painting
 * and hit testing. The offsets count view points from the centred position, so the mappings start
 * from the centres of picture and view and then subtract the offset. The placement and mapping
 * methods read the offsets through the EffectiveScroll pair, which clamps them to the current
 * range without storing the result. The selection and the guides stay in picture pixels and are
 * mapped to the view when they are tested against the pointer.
 */
#include "picview/ImgViewGeometry.h"

#include "core/Math.h"
#include "core/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using Coordinates::sRect;

namespace {

int64_t GeoTrunc(double v) { return Numbers::ToInt64(v); }

}  // namespace

void ImgViewGeometry::SetPictureSize(int64_t w, int64_t h) {
  hasPicture_ = true;
  pw_ = w;
  ph_ = h;
}

// Scale, stored offsets, selection and guides survive this; with no picture the scroll range is 0,
// so the effective offsets become 0.
void ImgViewGeometry::ClearPicture() {
  hasPicture_ = false;
  pw_ = ph_ = 0;
}

void ImgViewGeometry::SetViewSize(int64_t w, int64_t h) {
  vw_ = w;
  vh_ = h;
}

int64_t ImgViewGeometry::ScrollXMaximum() const {
  if (!hasPicture_) return 0;
  // Offset 0 means centred, so half of the overflow can be scrolled to either side: 1000 pixels at
  // scale 1 in a view of 800 give 100, and a picture that fits gives 0.
  return GeoTrunc(std::max(0.0, (scale_ * double(pw_) - double(vw_)) * 0.5));
}

int64_t ImgViewGeometry::ScrollYMaximum() const {
  if (!hasPicture_) return 0;
  return GeoTrunc(std::max(0.0, (scale_ * double(ph_) - double(vh_)) * 0.5));
}

int64_t ImgViewGeometry::EffectiveScrollX() const {
  return Math::Between(scrollX_, ScrollXMinimum(), ScrollXMaximum());
}

int64_t ImgViewGeometry::EffectiveScrollY() const {
  return Math::Between(scrollY_, ScrollYMinimum(), ScrollYMaximum());
}

bool ImgViewGeometry::SetScrollX(int64_t v) {
  const int64_t c = Math::Between(v, ScrollXMinimum(), ScrollXMaximum());
  if (c == scrollX_) return false;
  scrollX_ = c;
  return true;
}

bool ImgViewGeometry::SetScrollY(int64_t v) {
  const int64_t c = Math::Between(v, ScrollYMinimum(), ScrollYMaximum());
  if (c == scrollY_) return false;
  scrollY_ = c;
  return true;
}

bool ImgViewGeometry::SetScrollXY(int64_t x, int64_t y) {
  const int64_t cx = Math::Between(x, ScrollXMinimum(), ScrollXMaximum());
  const int64_t cy = Math::Between(y, ScrollYMinimum(), ScrollYMaximum());
  if (cx == scrollX_ && cy == scrollY_) return false;
  scrollX_ = cx;
  scrollY_ = cy;
  return true;
}

bool ImgViewGeometry::SetScale(double v) {
  if (!(v > 0) || v == scale_) return false;
  const double ratio = v / scale_;
  // The new scale must be stored before the clamping below, because the scroll limits are computed
  // from it. Going from 1 to 2 turns an offset of 30 into 60.
  scale_ = v;
  scrollX_ = Math::BetweenInt(GeoTrunc(double(scrollX_) * ratio), ScrollXMinimum(), ScrollXMaximum());
  scrollY_ = Math::BetweenInt(GeoTrunc(double(scrollY_) * ratio), ScrollYMinimum(), ScrollYMaximum());
  return true;
}

ImgViewGeometry::FitResult ImgViewGeometry::SetScalAuto(double maxScale) {
  FitResult result;
  if (!hasPicture_) return result;
  // The smaller ratio makes both sides fit. An empty view gives 0, which SetScale ignores, so the
  // old scale stays.
  const double fit = std::min(double(vw_) / double(pw_), double(vh_) / double(ph_));
  result.scaleChanged = SetScale(std::min(maxScale, fit));
  result.scrollChanged = SetScrollXY(0, 0);
  return result;
}

sRect ImgViewGeometry::ImagePlacement() const {
  if (!hasPicture_) return {};
  const int64_t w = GeoTrunc(scale_ * double(pw_));
  const int64_t h = GeoTrunc(scale_ * double(ph_));
  // A greater offset shows more of the picture's right (bottom) side, as in ToViewRect.
  const int64_t x = GeoTrunc(double(vw_ - w) * 0.5 - double(EffectiveScrollX()));
  // With a view of 800 and a scaled side of 1000, the largest offset, 100, gives -100 - 100 =
  // -200, which puts the far edge exactly on the view's edge.
  const int64_t y = GeoTrunc(double(vh_ - h) * 0.5 - double(EffectiveScrollY()));
  return {x, y, w, h};
}

sRect ImgViewGeometry::ImageArea() const {
  if (!hasPicture_) return {};
  return Coordinates::sRectAnd({0, 0, vw_, vh_}, ImagePlacement());
}

Coordinates::sPoint ImgViewGeometry::CachePosition(double w, double h) const {
  const sRect dst = ImageArea();
  return {GeoTrunc((double(dst.w) - w) * 0.5 + double(dst.x) - double(EffectiveScrollX())),
          GeoTrunc((double(dst.h) - h) * 0.5 + double(dst.y) - double(EffectiveScrollY()))};
}

sRect ImgViewGeometry::ImageSourceArea() const {
  if (!hasPicture_) return {};
  const int64_t w = GeoTrunc(double(vw_) / scale_);
  const int64_t h = GeoTrunc(double(vh_) / scale_);
  // When the picture is smaller than the view this start is negative: 100 pixels at scale 2 in a
  // view of 400 give w = 200 and x = -50. The intersection below cuts that back to 0 to 100.
  const int64_t x = GeoTrunc(double(EffectiveScrollX()) / scale_ + double(GeoTrunc(double(pw_ - w) * 0.5)));
  const int64_t y = GeoTrunc(double(EffectiveScrollY()) / scale_ + double(GeoTrunc(double(ph_ - h) * 0.5)));
  return Coordinates::sRectAnd({x, y, w, h}, ImageSourceRect());
}

std::vector<sRect> ImgViewGeometry::BackgroundArea() const {
  const sRect view{0, 0, vw_, vh_};
  if (!hasPicture_) return {view};
  return Coordinates::sRectSub(view, ImagePlacement());
}

sRect ImgViewGeometry::ImageSourceRect() const {
  if (!hasPicture_) return {};
  return {0, 0, pw_, ph_};
}

sRect ImgViewGeometry::ToViewRect(sRect r) const {
  if (!hasPicture_) return r;
  const double s = scale_;
  // Adding 0.5 before truncating rounds the size, so 3 pixels at scale 0.5 become 2 points.
  // ToSourceRect turns those into 4 pixels, so a round trip need not return the same size.
  return {GeoTrunc(s * (double(r.x) - double(pw_) * 0.5) - double(EffectiveScrollX()) + double(vw_) * 0.5),
          GeoTrunc(s * (double(r.y) - double(ph_) * 0.5) - double(EffectiveScrollY()) + double(vh_) * 0.5),
          GeoTrunc(s * double(r.w) + 0.5), GeoTrunc(s * double(r.h) + 0.5)};
}

sRect ImgViewGeometry::ToSourceRect(sRect r) const {
  if (!hasPicture_) return r;
  const double s = scale_;
  return {GeoTrunc(double(pw_) * 0.5 + (double(EffectiveScrollX() + r.x) - double(vw_) * 0.5) / s),
          GeoTrunc(double(ph_) * 0.5 + (double(EffectiveScrollY() + r.y) - double(vh_) * 0.5) / s),
          GeoTrunc(double(r.w) / s + 0.5), GeoTrunc(double(r.h) / s + 0.5)};
}

void ImgViewGeometry::SetShowGuideAlways(bool on) {
  showGuideAlways_ = on;
  if (!on) GuideX = GuideY = -1;
}

bool ImgViewGeometry::UpdateGrid(int64_t x, int64_t y) {
  if (!HasSelection()) {
    if (!showGuideAlways_) return false;
    // Only the position of the empty rectangle matters here; it is not clipped, so a pointer
    // beside the picture can give guides outside it.
    const sRect p = ToSourceRect({x, y, 0, 0});
    GuideX = p.x;
    GuideY = p.y;
    return true;
  }
  const sRect s = selection_;
  const Bands b = BandsAt(x, y);
  int64_t gx = -1;
  int64_t gy = -1;
  if (b.left) gx = s.x;
  if (b.top) gy = s.y;
  // Tested after left and top so that it overrides them: on a selection 4 points wide, a pointer
  // in the middle is within 3 points of both edges.
  if (b.right) gx = s.x + s.w;
  if (b.bottom) gy = s.y + s.h;
  if (gx == GuideX && gy == GuideY) return false;
  GuideX = gx;
  GuideY = gy;
  return true;
}

sRect ImgViewGeometry::SelSizeArea(bool widthLabel) const {
  if (!HasSelection()) return {};
  const sRect v = ToViewRect(selection_);
  if (widthLabel) return {GeoTrunc(double(v.w - 60) * 0.5 + double(v.x)), v.y - 25, 60, 20};
  return {v.x - 65, GeoTrunc(double(v.h - 20) * 0.5 + double(v.y)), 60, 20};
}

ImgViewGeometry::Bands ImgViewGeometry::BandsAt(int64_t x, int64_t y) const {
  Bands b;
  const sRect v = ToViewRect(selection_);
  // A selection can be a pixel or more in the picture and still round to nothing at a small scale;
  // it then has no bands, and UpdateGrid clears the guides.
  if (v.w < 1 || v.h < 1) return b;
  b.left = std::llabs(v.x - x) <= 3;
  b.top = std::llabs(v.y - y) <= 3;
  b.right = std::llabs(v.x + v.w - x) <= 3;
  b.bottom = std::llabs(v.y + v.h - y) <= 3;
  return b;
}

bool ImgViewGeometry::InInnerArea(int64_t x, int64_t y) const {
  const sRect v = ToViewRect(selection_);
  return Coordinates::IsIn({v.x + 3, v.y + 3, v.w - 6, v.h - 6}, x, y);
}

bool ImgViewGeometry::InSizeLabel(int64_t x, int64_t y) const {
  if (!HasSelection()) return false;
  return Coordinates::IsIn(SelSizeArea(true), x, y) || Coordinates::IsIn(SelSizeArea(false), x, y);
}

double ImgViewGeometry::ZoomInScale(double s) {
  // Adding 1 after the floor moves on even from an exact step: 1.5 goes to 2, 1.3 to 1.5 and 0.5
  // to 0.6.
  return s >= 1 ? (std::floor(2 * s) + 1) * 0.5 : (std::floor(5 * s) + 1) / 5;
}

double ImgViewGeometry::ZoomOutScale(double s) {
  // Mirrors ZoomInScale with ceil minus 1: 1.3 goes to 1 and 0.5 to 0.4. Exactly 1 still takes the
  // halves branch and goes to 0.5.
  return s >= 1 ? (std::ceil(2 * s) - 1) * 0.5 : (std::ceil(5 * s) - 1) / 5;
}
