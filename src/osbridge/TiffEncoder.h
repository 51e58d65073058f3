#pragma once
// A TIFF encoder through libtiff, which, unlike Qt's writer, compresses with Deflate and
// PackBits as well as LZW, and writes 16-bit grey: a TIFF written over another keeps the other's
// compression and colours. One image in strips, interleaved: grey (8 or 16 bits) from
// Format_Grayscale8/16, a palette from an opaque Format_Indexed8, RGB or RGB with alpha (8 or 16
// bits; associated where the picture's colours are premultiplied, else unassociated) from every
// other picture, with its colour profile and resolution. LZW
// and Deflate rows of 8-bit samples are written with the horizontal predictor, which makes photos
// far smaller.
// Any thread; keeps nothing between calls. Errors of the library end the write, never the
// process.
#include <QImage>
#include <QString>

class QIODevice;

namespace TiffEncoder {

// The compression a TIFF gets when neither its settings nor the file it replaces choose one.
int DefaultCompression();

// Writes picture as TIFF into device (random access, as a QBuffer) with compression, a libtiff
// code: COMPRESSION_NONE, _LZW, _ADOBE_DEFLATE or _PACKBITS (any other is taken as the
// default); false with the library's or the device's reason in whyNot (when given).
bool Encode(const QImage& picture, QIODevice& device, int compression, QString* whyNot = nullptr);

}  // namespace TiffEncoder
