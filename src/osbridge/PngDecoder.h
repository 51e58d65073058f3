#pragma once
// A direct PNG decoder through libpng for truecolour pictures of 16 bits a channel (colour type
// 2), and libpng's reason for any PNG it cannot read. Qt's own PNG reader leaves the last quarter of every row of such a picture unwritten when
// the file names a transparent colour (tRNS): the rows come out as 16-bit RGB in a 16-bit RGBA
// buffer. Here the transparent colour becomes alpha 0, every other pixel is opaque, and the
// picture is Format_RGBA64 (Format_RGBX64 without a transparent colour) with its colour space
// (iCCP, sRGB, or gAMA with cHRM) and resolution (pHYs).
// Any thread; keeps nothing between calls. Errors of the library end the decode, never the
// process.
#include <QImage>
#include <QString>

class QIODevice;

namespace PngDecoder {

// Whether the device, from its start, holds a PNG this decoder is for. Reads only the header
// and puts the position back.
bool Takes(QIODevice& device);

// Decodes the PNG the device holds from its start, whole: a file that ends early or whose data
// is damaged anywhere (a wrong checksum, a broken stream, no end chunk) gives a null picture and
// the library's reason in why; so does a picture whose pixels need more than limitBytes. The
// thread's stop flag (DecodeStop) is looked at before each row: a stopped decode gives a null
// picture and no reason.
QImage Read(QIODevice& device, qint64 limitBytes, QString& why);

// Why libpng cannot read the PNG the device holds from its start to its end, every row of it,
// whatever its colour type and depth, in the library's words (Qt's reader says no more than that
// it failed); empty when it reads, or when the device cannot go back to its start.
QString Failure(QIODevice& device);

}  // namespace PngDecoder
