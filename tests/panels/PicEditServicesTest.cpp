/*
 * Measures where PaintPicture puts a picture, and at what size, by painting red on a white image
 * and reading the pixels back. RedArea turns the result into a rectangle in device pixels, so a
 * scaled device is compared in the same unit as a plain one. A second test covers calls that must
 * draw nothing.
 */
#include "panels/PicEditServices.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The rectangle of red pixels in shot; empty when there is none.
QRect RedArea(const QImage& shot) {
  QRect area;
  // Uniting one-pixel rectangles gives the bounding box; a blended edge pixel is not pure red and
  // would not count.
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixel(x, y) == qRgb(255, 0, 0)) area |= QRect(x, y, 1, 1);
  return area;
}

TEST(PicEditServicesTest, PaintPictureFitsAndCentresInPixels) {
  // The scale is the smaller of the fit and maxScale: 200 x 100 on 100 x 100 fits at 0.5, so 100 x
  // 50 is drawn with 25 rows above it.
  struct Case {
    const char* name;
    QSize picture;
    QSize device;  // pixels
    double deviceRatio;
    double maxScale;
    QRect drawn;  // pixels; empty for nothing drawn
  } const cases[] = {
      {"smaller, never enlarged", {40, 20}, {100, 100}, 1, 1.0, {30, 40, 40, 20}},
      {"odd margins truncate", {41, 21}, {100, 100}, 1, 1.0, {29, 39, 41, 21}},
      {"larger is reduced to fit", {200, 100}, {100, 100}, 1, 1.0, {0, 25, 100, 50}},
      {"enlarged up to the maximum", {40, 20}, {100, 100}, 1, 2.0, {10, 30, 80, 40}},
      {"a 2x device counts its pixels", {200, 100}, {200, 200}, 2, 1.0, {0, 50, 200, 100}},
      {"maximum scale 0", {40, 20}, {100, 100}, 1, 0.0, {}},
      {"negative maximum scale", {40, 20}, {100, 100}, 1, -1.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage shot(c.device, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::white);
    shot.setDevicePixelRatio(c.deviceRatio);
    QImage picture(c.picture, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    {
      QPainter g(&shot);
      PicEditServices::PaintPicture(g, picture, c.maxScale);
    }
    EXPECT_EQ(RedArea(shot), c.drawn);
  }
}

TEST(PicEditServicesTest, PaintPictureIgnoresANullPictureAndAnInactivePainter) {
  QImage shot(50, 50, QImage::Format_ARGB32_Premultiplied);
  shot.fill(Qt::white);
  QImage red(10, 10, QImage::Format_ARGB32_Premultiplied);
  red.fill(Qt::red);
  // Never begun on a device, so it is inactive.
  QPainter idle;
  PicEditServices::PaintPicture(idle, red, 1.0);
  {
    QPainter g(&shot);
    PicEditServices::PaintPicture(g, QImage(), 1.0);
  }
  EXPECT_EQ(RedArea(shot), QRect());
}

}  // namespace
