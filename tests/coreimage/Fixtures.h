#pragma once
// Pictures and comparisons shared by the filter engine's tests. The pictures are generated
// without fonts or files, so they are the same on every machine: colour gradients, hard edges,
// one-pixel letter strokes and, unless opaque, a band of falling alpha and a clear strip.
#include "coreimage/Context.h"
#include "coreimage/Filter.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <utility>
#include <vector>

namespace FxFixtures {

QImage Picture(int width, int height, bool opaque);
// The golden harness's picture (64 × 48, translucent parts) and the rectangle it renders: the
// picture grown by 4 pixels on every side, so that borders and fades show.
QImage GoldenPicture();
QRect GoldenRect();

struct Difference {
  int largest = 0;     // per channel, 8-bit premultiplied
  double mean = 0;     // over every channel of every pixel
  QPoint where;        // of the largest
};
// The pictures must have the same size.
Difference Compare(const QImage& a, const QImage& b);

// One parameter setting and a list of them.
using Setting = std::pair<QString, fx::Value>;
using Settings = std::vector<Setting>;
QString Describe(const Settings& settings);

// A transition's target for an input of that size: another opaque picture, 8 pixels narrower and
// 4 higher, so that the output's extent is both together.
QImage TargetPicture(const QSize& inputSize);

// The filter name made with the settings over input (as its inputImage; a transition's target
// is TargetPicture unless the settings give one).
fx::Image Apply(const QString& name, const fx::Image& input, const Settings& settings);
fx::Filter Configured(const QString& name, const fx::Image& input, const Settings& settings);

// rect rendered as four quadrants cut at uneven places, put together again.
QImage RenderInQuadrants(const fx::Context& context, const fx::Image& image, const QRect& rect);

}  // namespace FxFixtures
