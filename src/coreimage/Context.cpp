/*
 * Turns a graph of image nodes into pixels in two passes. Plan works out which region each node
 * has to give and marks the inputs worth computing in full; KeepWhole fills those, then the final
 * pass evaluates the output tile by tile, pulling inputs recursively or reading a kept buffer.
 * Both passes go through ForTiles, where cancellation and failures surface. Scaled rendering below
 * 1 first builds a smaller graph, with reduced sources cached between calls, and renders that the
 * same way.
 */
#include "coreimage/Context.h"

#include "coreimage/Filter.h"
#include "coreimage/ThreadPool.h"
#include "core/MPicMng.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace fx {

namespace {

constexpr int kTile = 256;

// Thrown from a tile once the cancel flag is set; ends the render.
struct Cancelled {};

// Tiles start at the rectangle's own corner and the last ones are cut short: x from -10 with width
// 300 gives widths 256 at -10 and 44 at 246. They never overlap, so threads can fill one shared
// buffer without a lock.
std::vector<QRect> TilesOf(const QRect& rect) {
  std::vector<QRect> tiles;
  for (int y = rect.y(); y <= rect.bottom(); y += kTile)
    for (int x = rect.x(); x <= rect.right(); x += kTile)
      tiles.push_back(QRect(x, y, std::min(kTile, rect.right() + 1 - x), std::min(kTile, rect.bottom() + 1 - y)));
  return tiles;
}

// One render: the region each node must give, which nodes are kept whole, and the evaluation of
// tiles through the graph.
class Plan {
 public:
  Plan(const Node* root, const QRect& rect, int width, const std::atomic<bool>* cancel)
      : width_(width), cancel_(cancel) {
    Visit(root);
    std::reverse(order_.begin(), order_.end());  // consumers before their inputs
    // With consumers first, a node's region is complete before it is passed on to its inputs;
    // otherwise an input shared by two nodes could hand down a region that is too small.
    entries_[root].roi = rect & PixelRect(root->Extent());
    for (const Node* node : order_) {
      const QRect roi = entries_[node].roi;
      const auto& inputs = node->InputImages();
      for (size_t i = 0; i < inputs.size(); ++i) {
        const Node* input = inputs[i].node().get();
        Entry& in = entries_[input];
        if (!input->Held() && (node->SamplesWhole() || ++in.consumers > 1 || Spreads(*node, i))) in.keep = true;
        // The union is a bounding box: consumers needing x 0..99 and 200..299 make the input cover
        // 0..299.
        if (!roi.isEmpty()) in.roi |= node->InputRegion(i, roi) & PixelRect(input->Extent());
      }
    }
  }

  // Computes the kept nodes, inputs first.
  void KeepWhole() {
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
      Entry& e = entries_[*it];
      if (!e.keep || e.roi.isEmpty()) continue;
      auto kept = std::make_unique<Buffer>(Buffer::Transparent(e.roi));
      // Filled through a local pointer: were e.kept set already, Evaluate would return regions of
      // this still transparent buffer instead of computing the node.
      ForTiles(e.roi, [&](const QRect& tile) { kept->CopyFrom(Evaluate(*it, tile)); });
      e.sampler = std::make_unique<Sampler>(*kept);
      e.kept = std::move(kept);
    }
  }

  // Runs on several threads at once, so it looks entries up with at() and never inserts. A
  // computed result is padded with transparent pixels where rect reaches past the node's extent.
  Buffer Evaluate(const Node* node, const QRect& rect) const {
    const Entry& e = entries_.at(node);
    if (e.kept) return e.kept->Region(rect);
    const QRect clip = rect & PixelRect(node->Extent());
    if (clip.isEmpty()) return Buffer::Transparent(rect);
    const auto& inputs = node->InputImages();
    Inputs in;
    if (node->SamplesWhole()) {
      for (const Image& input : inputs) in.whole.push_back(SamplerOf(input.node().get()));
    } else {
      for (size_t i = 0; i < inputs.size(); ++i)
        in.tiles.push_back(Evaluate(inputs[i].node().get(), node->InputRegion(i, clip)));
    }
    Buffer out = node->Compute(clip, std::move(in));
    if (clip == rect) return out;
    Buffer full = Buffer::Transparent(rect);
    full.CopyFrom(out);
    return full;
  }

  // Calls tile(rect) for every tile of rect on the pool.
  void ForTiles(const QRect& rect, const std::function<void(const QRect&)>& tile) const {
    const std::vector<QRect> tiles = TilesOf(rect);
    const TaskOutcome outcome = ThreadPool::Shared().RunEach(int(tiles.size()), width_, [&](int i) {
      if (cancel_ && cancel_->load()) return TaskOutcome::Cancelled();
      tile(tiles[size_t(i)]);
      return TaskOutcome::Done();
    });
    // A cancelled tile only reports its outcome; the exception is raised here, after RunEach
    // returns. Render catches Cancelled, while a failure's RuntimeException goes on to Render's
    // caller.
    if (outcome.IsCancelled()) throw Cancelled();
    if (!outcome.IsDone()) throw RuntimeException(outcome.reason);
  }

 private:
  struct Entry {
    QRect roi;
    int consumers = 0;
    bool keep = false;
    std::unique_ptr<Buffer> kept;
    std::unique_ptr<Sampler> sampler;
  };

  // Whether a tile of node needs more than twice its own area of input i.
  static bool Spreads(const Node& node, size_t i) {
    // Measured on a sample tile at the origin. A margin of 54 on every side makes 364 x 364 =
    // 132496 pixels, above the limit of 131072, so the input is kept; 53 makes 131044 and it is
    // not.
    const QRect reach = node.InputRegion(i, QRect(0, 0, kTile, kTile));
    return int64_t(reach.width()) * reach.height() > 2 * int64_t(kTile) * kTile;
  }

  void Visit(const Node* node) {
    if (entries_.count(node)) return;
    entries_[node];
    for (const Image& input : node->InputImages()) Visit(input.node().get());
    order_.push_back(node);
  }

  Sampler SamplerOf(const Node* node) const {
    if (const Sampler* held = node->Held()) return *held;
    // An input whose region came out empty was skipped by KeepWhole and has no sampler, so it
    // reads from an empty buffer.
    const Entry& e = entries_.at(node);
    static const Buffer kNothing;
    return e.sampler ? *e.sampler : Sampler(kNothing);
  }

  int width_;
  const std::atomic<bool>* cancel_;
  std::unordered_map<const Node*, Entry> entries_;
  std::vector<const Node*> order_;
};

Image AffineScaled(const Image& image, double scale) {
  Filter scaler = Filter::Make(QStringLiteral("CIAffineTransform"));
  scaler.SetValue(QStringLiteral("inputImage"), image);
  scaler.SetValue(QStringLiteral("inputTransform"), QTransform::fromScale(scale, scale));
  return scaler.OutputImage();
}

// The source pixels and weights that one reduced row or column covers.
struct Span {
  int first = 0;
  std::vector<float> weights;
};

// Five source pixels at scale 0.4 give two spans: 0 to 2.5 with weights 0.4, 0.4, 0.2, and 2.5 to
// 5 with 0.2, 0.4, 0.4. When the count was rounded up, the last span stops at the source's end and
// its weights sum to less than 1, leaving that edge partly transparent.
std::vector<Span> Spans(int outCount, int sourceCount, double scale) {
  std::vector<Span> spans(static_cast<size_t>(outCount));
  for (int i = 0; i < outCount; ++i) {
    const double from = i / scale, to = std::min((i + 1) / scale, double(sourceCount));
    Span& s = spans[size_t(i)];
    s.first = int(std::floor(from));
    for (int k = s.first; k < to; ++k)
      s.weights.push_back(float((std::min(to, k + 1.0) - std::max(from, double(k))) * scale));
  }
  return spans;
}

}  // namespace

Context::Context(int width) : width_(width) {}

QImage Context::Render(const Image& image, const QRectF& rectF) const {
  const QRect rect = PixelRect(rectF);
  if (rect.isEmpty()) return {};
  QImage out = MPicMng::NewMPicture(rect.width(), rect.height(), 32, 1, 1, true);
  if (image.IsNull()) return out;
  const int width = width_ > 0 ? width_ : ThreadPool::DefaultWidth();
  uchar* bits = out.bits();
  const qsizetype bytesPerLine = out.bytesPerLine();
  try {
    Plan plan(image.node().get(), rect, width, cancel_);
    // Must finish before the output tiles start: a node that samples its inputs whole would
    // otherwise find no sampler and read nothing.
    plan.KeepWhole();
    plan.ForTiles(rect, [&](const QRect& tile) {
      const Buffer pixels = plan.Evaluate(image.node().get(), tile);
      for (int y = tile.y(); y <= tile.bottom(); ++y) {
        // Flips y and lets the row be indexed by engine x: for y 10..19, y 19 goes to row 0 and y
        // 10 to row 9.
        auto* line = reinterpret_cast<QRgb*>(bits + (rect.bottom() - y) * bytesPerLine) - rect.x();
        ToArgb32(pixels.Row(y) + tile.x(), line + tile.x(), tile.width());
      }
    });
  } catch (const Cancelled&) {
    // The caller asked for the stop and reads its own flag: no failure to report.
    return {};
  }
  return out;
}

void Context::Draw(QImage& target, const Image& image, const QRectF& rect, const QPointF& at) const {
  const QImage part = Render(image, rect);
  if (part.isNull() || target.isNull()) return;
  QPainter painter(&target);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const int x = int(std::lround(at.x()));
  // With a target 100 high, a part 20 high and at.y 10, the part starts at row 70 and leaves 10
  // rows below it.
  const int y = target.height() - int(std::lround(at.y())) - part.height();
  painter.drawImage(QPoint(x, y), part);
}

QImage Context::RenderScaled(const Image& image, const QRectF& rect, double scale) {
  if (image.IsNull() || !(scale > 0)) return Render(Image(), rect);
  if (scale == 1) return Render(image, rect);
  if (scale > 1) return Render(AffineScaled(image, scale), rect);
  return Render(Rebuilt(image, scale), rect);
}

int Context::Reductions() const {
  std::lock_guard lock(reducedMutex_);
  return reductions_;
}

// Works from the output back to the sources. A filter's output is built again from its recipe with
// rebuilt inputs, a picture source is reduced, and a computed image without a recipe can only be
// scaled as a whole.
Image Context::Rebuilt(const Image& image, double scale) {
  if (image.IsNull()) return image;
  if (image.recipe())
    return BuildScaled(*image.recipe(), scale, [&](const Image& input) { return Rebuilt(input, scale); });
  if (image.node()->Held()) return Reduced(image, scale);
  return AffineScaled(image, scale);
}

Image Context::Reduced(const Image& source, double scale) {
  std::lock_guard lock(reducedMutex_);
  // A new scale empties the cache. Sources are held weakly and matched by node, so the cache does
  // not keep them alive, and an equal picture in another node is reduced again.
  std::erase_if(reduced_, [&](const ReducedSource& r) { return r.source.expired() || r.scale != scale; });
  for (const ReducedSource& r : reduced_)
    if (r.source.lock() == source.node()) return r.reduced;
  Image reduced = ReduceByArea(source, scale, width_);
  reduced_.push_back({source.node(), scale, reduced});
  ++reductions_;
  return reduced;
}

Image ReduceByArea(const Image& source, double scale, int width) {
  if (source.IsNull() || scale >= 1) return source;
  const Sampler* sampler = source.node()->Held();
  if (!sampler || !(scale > 0)) return {};
  const QRect from = PixelRect(source.extent());
  const QRect to = PixelRect(QRectF(0, 0, from.width() * scale, from.height() * scale));
  const std::vector<Span> columns = Spans(to.width(), from.width(), scale);
  const std::vector<Span> rows = Spans(to.height(), from.height(), scale);
  Buffer out(to);
  ThreadPool::Shared().Run(to.height(), width > 0 ? width : ThreadPool::DefaultWidth(), [&](int j) {
    const Span& row = rows[size_t(j)];
    Pixel* line = out.Row(j);
    for (int i = 0; i < to.width(); ++i) {
      const Span& column = columns[size_t(i)];
      Pixel sum;
      for (size_t dy = 0; dy < row.weights.size(); ++dy) {
        for (size_t dx = 0; dx < column.weights.size(); ++dx) {
          const float w = row.weights[dy] * column.weights[dx];
          const Pixel p = sampler->At(from.x() + column.first + int(dx), from.y() + row.first + int(dy));
          sum.r += p.r * w, sum.g += p.g * w, sum.b += p.b * w, sum.a += p.a * w;
        }
      }
      line[i] = sum;
    }
  });
  return Image::FromBuffer(std::move(out));
}

}  // namespace fx
