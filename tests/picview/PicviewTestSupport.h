#pragma once
// Pictures and renders shared by the picture view tests.
#include "picview/MivoImgView.h"

#include <QColor>
#include <QImage>

namespace PicviewTest {

inline QImage Filled(int w, int h, QColor colour = Qt::white) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(colour);
  return img;
}

// The view painted into a picture at a device scale, over magenta (so unpainted pixels show).
inline QImage Render(MivoImgView& view, double sf = 1.0) {
  QImage out(int(view.width() * sf), int(view.height() * sf), QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(sf);
  out.fill(Qt::magenta);
  view.render(&out);
  return out;
}

}  // namespace PicviewTest
