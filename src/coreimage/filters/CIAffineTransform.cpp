// CIAffineTransform: the input moved by inputTransform (engine coordinates, y up). Each output
// pixel centre goes back through the inverse transform and samples the input bilinearly; the
// extent is the transformed input extent. A transform that cannot be inverted gives nothing.
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    {.key = "inputTransform", .kind = Kind::Transform, .unit = Unit::Position},
};

Image Build(const Params& p) {
  const QTransform t = p.Transform("inputTransform");
  const Image in = p.Input();
  if (t.isIdentity()) return in;
  bool invertible = false;
  const QTransform back = t.inverted(&invertible);
  if (!invertible || t.isAffine() == false) return {};
  const QRectF extent = in.IsInfinite() ? InfiniteExtent() : t.mapRect(in.extent());
  return Warp(
      in, extent, [back](const QPointF& p) { return back.map(p); },
      [back](const QRect& out) { return back.mapRect(QRectF(out)); });
}

}  // namespace

extern const FilterDef CIAffineTransform{"CIAffineTransform", kParams, &Build};

}  // namespace fx::filters
