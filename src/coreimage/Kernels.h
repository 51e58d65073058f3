#pragma once
// The kernel kinds a filter's build function makes nodes with. Each takes its kernel as a lambda
// that captures its parameters by value; the engine calls it on its threads, on tiles, so it must
// be pure: an output pixel depends on its position and the input pixels only.
//
// - Point(in, f): f(Pixel&) changes each pixel in place (premultiplied, linear). The output has
//   the input's extent; outside it stays transparent.
// - Point2(a, b, extent, f): f(Pixel& a, const Pixel& b) for two inputs; b reads transparent
//   outside its extent. A kernel that depends on the place takes f(Pixel& a, const Pixel& b,
//   double x, double y) with the pixel's centre (x + 0.5, y + 0.5).
// - Area(in, margin, extent, f): f(const Buffer& in, Buffer& out) fills every pixel of out.Rect()
//   from in, which covers out.Rect() grown by margin on every side (transparent outside the
//   input's extent).
// - Warp(in, extent, map): each output pixel centre (x + 0.5, y + 0.5) maps to an input position
//   (map(QPointF) -> QPointF, engine coordinates) sampled bilinearly. With reach(QRect out) ->
//   QRectF bounding the input positions of out, the input comes per tile; without it the engine
//   keeps the input whole (held pictures are read directly).
//
// Everything here is safe on any thread.
#include "coreimage/Image.h"
#include "coreimage/ThreadPool.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace fx {

namespace detail {

template <class F>
class PointNode : public Node {
 public:
  PointNode(const Image& in, F f) : Node(in.extent(), {in}), f_(std::move(f)) {}
  Buffer Compute(const QRect& out, Inputs inputs) const override {
    Buffer& b = inputs.tiles[0];
    for (int y = out.y(); y <= out.bottom(); ++y) {
      Pixel* row = b.Row(y);
      for (int x = out.x(); x <= out.right(); ++x) f_(row[x]);
    }
    return std::move(b);
  }

 private:
  F f_;
};

template <class F>
class Point2Node : public Node {
 public:
  Point2Node(const Image& a, const Image& b, const QRectF& extent, F f) : Node(extent, {a, b}), f_(std::move(f)) {}
  Buffer Compute(const QRect& out, Inputs inputs) const override {
    Buffer& a = inputs.tiles[0];
    const Buffer& b = inputs.tiles[1];
    for (int y = out.y(); y <= out.bottom(); ++y) {
      Pixel* ra = a.Row(y);
      const Pixel* rb = b.Row(y);
      for (int x = out.x(); x <= out.right(); ++x) {
        if constexpr (std::is_invocable_v<const F&, Pixel&, const Pixel&, double, double>)
          f_(ra[x], rb[x], x + 0.5, y + 0.5);
        else
          f_(ra[x], rb[x]);
      }
    }
    return std::move(a);
  }

 private:
  F f_;
};

template <class F>
class AreaNode : public Node {
 public:
  AreaNode(const Image& in, int margin, const QRectF& extent, F f)
      : Node(extent, {in}), margin_(margin), f_(std::move(f)) {}
  QRect InputRegion(size_t, const QRect& out) const override {
    return out.adjusted(-margin_, -margin_, margin_, margin_);
  }
  Buffer Compute(const QRect& out, Inputs inputs) const override {
    Buffer result(out);
    f_(static_cast<const Buffer&>(inputs.tiles[0]), result);
    return result;
  }

 private:
  int margin_;
  F f_;
};

// Fills out from a sampler through map.
template <class Map>
Buffer WarpPixels(const QRect& out, const Sampler& sampler, const Map& map) {
  Buffer result(out);
  for (int y = out.y(); y <= out.bottom(); ++y) {
    Pixel* row = result.Row(y);
    for (int x = out.x(); x <= out.right(); ++x) {
      const QPointF p = map(QPointF(x + 0.5, y + 0.5));
      row[x] = sampler.Bilinear(p.x(), p.y());
    }
  }
  return result;
}

template <class Map>
class WholeWarpNode : public Node {
 public:
  WholeWarpNode(const Image& in, const QRectF& extent, Map map) : Node(extent, {in}), map_(std::move(map)) {}
  bool SamplesWhole() const override { return true; }
  // The pixels that the bilinear taps of out reach: the map's bounds over every pixel centre,
  // found on the pool in bands of rows (a render asks once, for the whole region it needs).
  QRect InputRegion(size_t, const QRect& out) const override {
    constexpr int kBand = 32;
    const int bands = (out.height() + kBand - 1) / kBand;
    std::vector<QRectF> bounds(size_t(std::max(bands, 0)));
    ThreadPool::Shared().Run(bands, ThreadPool::DefaultWidth(), [&](int band) {
      double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
      const int last = std::min(out.bottom(), out.y() + (band + 1) * kBand - 1);
      for (int y = out.y() + band * kBand; y <= last; ++y)
        for (int x = out.x(); x <= out.right(); ++x) {
          const QPointF p = map_(QPointF(x + 0.5, y + 0.5));
          if (!std::isfinite(p.x()) || !std::isfinite(p.y())) continue;
          x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x()), y0 = std::min(y0, p.y()), y1 = std::max(y1, p.y());
        }
      if (x0 <= x1) bounds[size_t(band)] = QRectF(QPointF(x0 - 1, y0 - 1), QPointF(x1 + 1, y1 + 1));
    });
    QRectF all;
    for (const QRectF& b : bounds)
      if (!b.isNull()) all = all.isNull() ? b : all.united(b);
    return all.isNull() ? QRect() : PixelRect(all);
  }
  Buffer Compute(const QRect& out, Inputs inputs) const override { return WarpPixels(out, inputs.whole[0], map_); }

 private:
  Map map_;
};

template <class Map, class Reach>
class TileWarpNode : public Node {
 public:
  TileWarpNode(const Image& in, const QRectF& extent, Map map, Reach reach)
      : Node(extent, {in}), map_(std::move(map)), reach_(std::move(reach)) {}
  QRect InputRegion(size_t, const QRect& out) const override {
    const QRectF r = reach_(out);
    return PixelRect(r.adjusted(-1, -1, 1, 1));
  }
  Buffer Compute(const QRect& out, Inputs inputs) const override {
    return WarpPixels(out, Sampler(inputs.tiles[0]), map_);
  }

 private:
  Map map_;
  Reach reach_;
};

}  // namespace detail

template <class F>
Image Point(const Image& in, F f) {
  return Image(std::make_shared<detail::PointNode<F>>(in, std::move(f)));
}

template <class F>
Image Point2(const Image& a, const Image& b, const QRectF& extent, F f) {
  return Image(std::make_shared<detail::Point2Node<F>>(a, b, extent, std::move(f)));
}

template <class F>
Image Area(const Image& in, int margin, const QRectF& extent, F f) {
  return Image(std::make_shared<detail::AreaNode<F>>(in, margin, extent, std::move(f)));
}

template <class Map>
Image Warp(const Image& in, const QRectF& extent, Map map) {
  return Image(std::make_shared<detail::WholeWarpNode<Map>>(in, extent, std::move(map)));
}

template <class Map, class Reach>
Image Warp(const Image& in, const QRectF& extent, Map map, Reach reach) {
  return Image(std::make_shared<detail::TileWarpNode<Map, Reach>>(in, extent, std::move(map), std::move(reach)));
}

}  // namespace fx
