#pragma once
// Picture functions shared by the edit tasks and the setting dialogs' previews: an exact copy,
// a turn by any angle onto a canvas that may grow, degrees to radians, and colour changes in
// place. No state: any thread. They tell nobody: a picture that cannot be made throws
// OutOfMemoryException with the reason for the user, so that the edit that called ends Failed
// with it and is told once where it lands; a preview catches it and logs it.
#include "panels/PicEditServices.h"

#include <QColor>
#include <QImage>

#include <atomic>
#include <cstdint>

namespace PicEditServices {

// An exact pixel copy (alpha included) that shares nothing with picture; null for null.
// OutOfMemoryException when the copy cannot be made.
QImage CopyPicture(const QImage& picture);

// degrees * 3.141592653589 / 180: the turn of the rotate edit is defined with this value of pi,
// so archived angles give the same pictures.
double ChangeAngleToRadian(double degrees);

// Where each pixel of a turn by an angle comes from: the result's size and, for each result
// pixel, the source pixel under it. Sine and cosine are taken to single precision, margins are
// rounded up and source positions truncated toward zero: archived rotate edits give the same
// pictures with these rules. The turn below and the rotate edit share it.
struct TurnMapping {
  TurnMapping(int sourceWidth, int sourceHeight, double radians, bool grow);
  // Result row y from source (32-bit pixels); fill where no source pixel lies under it.
  void FillRow(const QImage& source, int y, QRgb* row, QRgb fill) const;

  double s = 0, c = 0;
  int w = 0, h = 0;        // the source's size
  int cx = 0, cy = 0;      // the centre pixel
  int mx = 0, my = 0;      // the margin on each side; negative when the canvas shrinks
  int width = 0, height = 0;  // the result's size
};

// picture turned by radians about its centre (positive: counter-clockwise on screen), each
// result pixel the source pixel under it (no smoothing) or background. grow: the canvas takes
// the turned picture's bounding box; else it keeps the source's size. Null for a null picture
// or when cancel becomes true (checked once per row); OutOfMemoryException when the result
// cannot be made.
QImage TurnPictureWithRadian(const QImage& picture, double radians, bool grow, const QColor& background,
                             const std::atomic<bool>* cancel = nullptr);

// In place: each pixel's hue shifted by hueShift turns (wrapped into 0..1), its saturation and
// value scaled and kept within 0..1; grey has hue 0. Pixels come out opaque. When cancel becomes
// true (checked once per row) the rows done stay changed. OutOfMemoryException when the
// pixels cannot be made writable.
void ChangeColorHSV(QImage& picture, float hueShift, float saturationFactor, float valueFactor,
                    const std::atomic<bool>* cancel = nullptr);

// In place: each channel plus its offset, kept within 0..255; pixels come out opaque. Cancel as
// ChangeColorHSV.
void ChangeColorRGB(QImage& picture, int64_t red, int64_t green, int64_t blue,
                    const std::atomic<bool>* cancel = nullptr);

// One pixel of each change (an unpremultiplied colour in, an opaque one out), for the edit tasks
// that run their own loops to report progress. The hue sum is rounded to single precision; each
// channel sum is truncated toward zero before it is kept within 0..255.
QRgb HSVChangedPixel(QRgb pixel, double hueShift, float saturationFactor, float valueFactor);
QRgb RGBChangedPixel(QRgb pixel, double red, double green, double blue);

}  // namespace PicEditServices
