/*
 * Makes test pictures by formula, sets engine filters up over them, and renders and measures the
 * results. Apply goes through Configured, which supplies the input and, for filters that take one,
 * a target derived from the input's size. Compare boils two pictures down to numbers, and Describe
 * turns settings into text that CasesOf in the golden table also uses to tell cases apart. Picture
 * keeps no state, so equal arguments give equal pictures.
 */
#include "Fixtures.h"

#include <QPainter>

#include <cmath>
#include <cstdlib>

namespace FxFixtures {

namespace {

// 5 × 7 letter strokes, one row a string, '#' a pixel.
constexpr const char* kLetters[][7] = {
    {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "},
    {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"},
    {"#   #", "#   #", "#   #", "#   #", " # # ", " # # ", "  #  "},
    {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"},
    {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"},
};

}  // namespace

QImage Picture(int width, int height, bool opaque) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Dividing by at least 1 lets a picture be one pixel wide or high; over 64 columns red runs
      // from 0 to 255.
      const int r = x * 255 / std::max(1, width - 1);
      const int g = y * 255 / std::max(1, height - 1);
      const int b = (x * 7 + y * 13) % 256;
      picture.setPixel(x, y, qRgb(r, g, b));
    }
  // Hard edges: a black and a white block side by side.
  for (int y = height / 6; y < height / 2; ++y)
    for (int x = width / 10; x < width * 3 / 10; ++x)
      picture.setPixel(x, y, x < width / 5 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  // Letter strokes in dark blue.
  for (int letter = 0; letter < 5; ++letter)
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col) {
        // Letters advance by 6, five columns and a gap. On small pictures the strokes run past the
        // edge, hence the bounds test before setPixel.
        const int x = width / 10 + letter * 6 + col, y = height * 3 / 5 + row;
        if (kLetters[letter][row][col] == '#' && x < width && y < height) picture.setPixel(x, y, qRgb(20, 30, 120));
      }
  if (!opaque) {
    // Alpha falling to the right over the last fifth; the last two columns clear.
    for (int x = width * 4 / 5; x < width; ++x) {
      // At width 64 the band starts at column 51 with alpha 255, falls to 236 at 52 and 64 at 61,
      // and columns 62 and 63 are clear.
      const int alpha = x >= width - 2 ? 0 : 255 - (x - width * 4 / 5) * 230 / std::max(1, width / 5);
      for (int y = 0; y < height; ++y) {
        const QRgb p = picture.pixel(x, y);
        picture.setPixel(x, y, qPremultiply(qRgba(qRed(p), qGreen(p), qBlue(p), alpha)));
      }
    }
  }
  return picture;
}

QImage GoldenPicture() { return Picture(64, 48, false); }
QRect GoldenRect() { return QRect(-4, -4, 72, 56); }

Difference Compare(const QImage& a, const QImage& b) {
  Difference d;
  const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  double sum = 0;
  for (int y = 0; y < pa.height(); ++y)
    for (int x = 0; x < pa.width(); ++x) {
      const QRgb p = pa.pixel(x, y), q = pb.pixel(x, y);
      const int channels[4] = {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                               std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))};
      for (int c : channels) {
        sum += c;
        // The strict comparison keeps the first pixel, row by row, that reaches the largest
        // difference. With equal pictures where stays (0, 0) and means nothing.
        if (c > d.largest) d.largest = c, d.where = QPoint(x, y);
      }
    }
  d.mean = sum / (4.0 * pa.width() * pa.height());
  return d;
}

QString Describe(const Settings& settings) {
  QStringList parts;
  for (const auto& [key, value] : settings) {
    QString text;
    switch (value.Kind()) {
      // Gives six significant digits, so 3.141592 and 3.1415926 both read 3.14159 and count as one
      // case in CasesOf.
      case fx::Kind::Double: text = QString::number(value.ToDouble()); break;
      case fx::Kind::Vector: text = QStringLiteral("(%1, %2)").arg(value.ToVector().x()).arg(value.ToVector().y()); break;
      case fx::Kind::Transform: {
        const QTransform t = value.ToTransform();
        text = QStringLiteral("[%1 %2 %3 %4 %5 %6]").arg(t.m11()).arg(t.m12()).arg(t.m21()).arg(t.m22()).arg(t.dx()).arg(t.dy());
        break;
      }
      default: text = QStringLiteral("…");
    }
    parts << key + QLatin1Char('=') + text;
  }
  return parts.isEmpty() ? QStringLiteral("defaults") : parts.join(QStringLiteral(", "));
}

QImage TargetPicture(const QSize& inputSize) {
  return Picture(std::max(1, inputSize.width() - 8), inputSize.height() + 4, true).mirrored(true, true);
}

fx::Filter Configured(const QString& name, const fx::Image& input, const Settings& settings) {
  fx::Filter filter = fx::Filter::Make(name);
  filter.SetValue(QStringLiteral("inputImage"), input);
  if (fx::FindParam(filter.Parameters(), "inputTargetImage") && !input.IsNull())
    filter.SetValue(QStringLiteral("inputTargetImage"),
                    fx::Image::FromPicture(TargetPicture(fx::PixelRect(input.extent()).size())));
  for (const auto& [key, value] : settings) filter.SetValue(key, value);
  return filter;
}

fx::Image Apply(const QString& name, const fx::Image& input, const Settings& settings) {
  return Configured(name, input, settings).OutputImage();
}

QImage RenderInQuadrants(const fx::Context& context, const fx::Image& image, const QRect& rect) {
  QImage whole(rect.size(), QImage::Format_ARGB32_Premultiplied);
  whole.fill(Qt::transparent);
  // For the golden rectangle this cuts at x 22 and y 30. A QRect made from two points includes
  // both, so the parts before a cut end at cx - 1 or cy - 1; otherwise they would overlap the
  // next.
  const int cx = rect.x() + rect.width() * 37 / 100, cy = rect.y() + rect.height() * 61 / 100;
  const QRect parts[] = {QRect(QPoint(rect.x(), rect.y()), QPoint(cx - 1, cy - 1)),
                         QRect(QPoint(cx, rect.y()), QPoint(rect.right(), cy - 1)),
                         QRect(QPoint(rect.x(), cy), QPoint(cx - 1, rect.bottom())),
                         QRect(QPoint(cx, cy), rect.bottomRight())};
  QPainter painter(&whole);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  // The engine's y axis points up, the picture's down. In the golden rectangle, whose bottom() is
  // 51, the parts ending at 51 go to row 0 and those ending at 29 to row 22, right below the 22
  // rows of the first.
  for (const QRect& part : parts) {
    // The picture's top row is the rectangle's highest row.
    painter.drawImage(QPoint(part.x() - rect.x(), rect.bottom() - part.bottom()), context.Render(image, part));
  }
  return whole;
}

}  // namespace FxFixtures
