#pragma once
// Picture functions shared by the edit tasks and the setting dialogs' previews: an exact copy,
// a turn by any angle onto a canvas that may grow, degrees to radians, and colour changes in
// place. No state: any thread. A failure tells the user "<action> failed" on the main thread (a
// worker's alert is queued there) and gives a null picture (the copy, the turn) or leaves the
// rows done so far changed (the colour changes).
#include "panels/PicEditServices.h"

#include <QColor>
#include <QImage>

#include <atomic>
#include <cstdint>

namespace PicEditServices {

// An exact pixel copy (alpha included) that shares nothing with picture; null for null.
QImage CopyPicture(const QImage& picture);

// degrees * 3.141592653589 / 180: the turn of the rotate edit is defined with this value of pi,
// so archived angles give the same pictures.
double ChangeAngleToRadian(double degrees);

// picture turned by radians about its centre (positive: counter-clockwise on screen), each
// result pixel the source pixel under it (no smoothing) or background. grow: the canvas takes
// the turned picture's bounding box; else it keeps the source's size. Null for a null picture,
// when cancel becomes true (checked once per row) or when the result cannot be made.
QImage TurnPictureWithRadian(const QImage& picture, double radians, bool grow, const QColor& background,
                             const std::atomic<bool>* cancel = nullptr);

// In place: each pixel's hue shifted by hueShift turns (wrapped into 0..1), its saturation and
// value scaled and kept within 0..1; grey has hue 0. Pixels come out opaque. When cancel becomes
// true (checked once per row) the rows done stay changed.
void ChangeColorHSV(QImage& picture, float hueShift, float saturationFactor, float valueFactor,
                    const std::atomic<bool>* cancel = nullptr);

// In place: each channel plus its offset, kept within 0..255; pixels come out opaque. Cancel as
// ChangeColorHSV.
void ChangeColorRGB(QImage& picture, int64_t red, int64_t green, int64_t blue,
                    const std::atomic<bool>* cancel = nullptr);

}  // namespace PicEditServices
