#pragma once
// Shared picture drawing of the picture-editing services.
#include <QImage>

class QPainter;

namespace PicEditServices {

// Draws picture centred in the painter's device at scale min(maxScale, device width / picture
// width, device height / picture height), its position truncated to whole pixels. Sizes count
// in pixels on both sides, so on a display of scale factor 2 a picture made at twice a view's
// point size fills it at full resolution. Nothing happens for an inactive painter, a null
// picture or a maxScale of 0 or less. Any thread, with a painter of that thread.
void PaintPicture(QPainter& g, const QImage& picture, double maxScale);

}  // namespace PicEditServices
