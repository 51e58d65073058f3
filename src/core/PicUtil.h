#pragma once
// Scaled copies of pictures, made through MPicMng::NewMPicture (32 bits, 72 dpi). A null
// QImage stands for "no picture": given one, both functions return one. Errors of the
// allocator (ErrMng::OrvelException) reach the caller. Safe on worker threads.
#include <QImage>
#include <cstdint>

namespace PicUtil {

// The picture scaled so that its longer side is longSide pixels (sides rounded to the nearest
// pixel); small pictures are enlarged.
QImage PicUtil_ResizePictureWithLongSide(const QImage& picture, int64_t longSide);

// A picture of exactly width x height. Without keepProportions the source is stretched over it;
// with it the source is scaled by at most maxScale, centred, and only the area it covers is
// opaque (the margins are transparent).
QImage PicUtil_ResizePicture(const QImage& picture, int64_t width, int64_t height, bool keepProportions,
                             float maxScale);

// A copy with every pure-white pixel (red, green and blue all 255) made fully transparent; the
// other pixels keep their colour and alpha. For pictures drawn on white whose white should not
// show. Format_ARGB32_Premultiplied; null for null.
QImage PicUtil_WhiteTransparent(const QImage& picture);

}  // namespace PicUtil
