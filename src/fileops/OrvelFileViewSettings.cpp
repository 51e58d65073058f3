#include "fileops/OrvelFileViewSettings.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

OrvelFileViewSettings::OrvelFileViewSettings(int64_t width, int64_t height, int64_t imgSize)
    : Width(width), Height(height), ImgSize(imgSize) {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) Scale = screen->devicePixelRatio();
}

int64_t OrvelFileViewSettings::PictureSide() const {
  const int64_t fits = std::min(Width, Height);
  return ImgSize >= 1 ? std::min(ImgSize, fits) : fits;
}
