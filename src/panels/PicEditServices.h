#pragma once
// Picture functions of the picture-editing services that the viewer window shares with the edit
// tasks: drawing a picture into a preview, and the exact moves of pixels (a cut) with the
// pictures they are made in. No state: any thread. A picture that cannot be made throws
// OutOfMemoryException with the reason for the user (ThrowNoMemory), or the allocator's own
// exception; nobody is told here.
#include "core/Coordinates.h"

#include <QImage>

#include <cstdint>

class QPainter;

namespace PicEditServices {

// Draws picture centred in the painter's device at scale min(maxScale, device width / picture
// width, device height / picture height), its position truncated to whole pixels. Sizes count
// in pixels on both sides, so on a display of scale factor 2 a picture made at twice a view's
// point size fills it at full resolution. Nothing happens for an inactive painter, a null
// picture or a maxScale of 0 or less. Any thread, with a painter of that thread.
void PaintPicture(QPainter& g, const QImage& picture, double maxScale);

// The failure of a width x height picture that could not be made: an OutOfMemoryException whose
// text (the catalogue's "no memory for a width x height picture") an edit that needed it ends with.
[[noreturn]] void ThrowNoMemory(int64_t width, int64_t height);

// What the geometric edits (turn, mirror, cut) move pixels of as they are, so that no value
// changes: picture itself when its pixels are 32 or 64 bits, else picture as Format_ARGB32.
QImage WithWholePixels(const QImage& picture);
// A new width x height opaque white picture in the format of WithWholePixels(picture), with
// picture's colour space and resolution. The allocator's ErrMng::OrvelException (32-bit) or
// OutOfMemoryException when it cannot be made.
QImage NewPictureLike(const QImage& picture, int64_t width, int64_t height);

// The rectangle rect (picture pixels; it may reach past the picture) cut out of picture into a
// NewPictureLike picture of its size: the pixels inside keep their values (straight alpha, 16
// bits a channel), the part outside the picture stays opaque white. rect needs a width and
// height of at least 1. Throws as NewPictureLike.
QImage CutOut(const QImage& picture, const Coordinates::sRect& rect);

}  // namespace PicEditServices
