#pragma once
// A direct TIFF decoder through libtiff for the usual 8-bit RGBA TIFF with unassociated alpha:
// one image of red, green, blue and alpha bytes, interleaved, in strips. Qt's TIFF reader goes
// through libtiff's RGBA image interface, which hands such colours over multiplied by their
// alpha, so half-transparent pixels come back moved by a level. Here they come as the file
// holds them, in Format_ARGB32, with the file's colour profile (as Qt's reader sets it) and
// resolution. The orientation tag is left to the caller, as for every other decoder.
// Any thread; keeps nothing between calls. Errors of the library end the decode, never the
// process.
#include <QImage>
#include <QString>

class QIODevice;

namespace TiffDecoder {

// Whether the device, from its start, holds a TIFF this decoder is for (its first image as
// above; any other kind, compression aside, stays with Qt's reader). Reads the header and the
// first directory only and puts the position back.
bool Takes(QIODevice& device);

// Decodes the first image of the TIFF the device holds, whole: a file that ends early or whose
// data is damaged anywhere gives a null picture and the library's reason in why; so does a
// picture whose pixels need more than limitBytes. The thread's stop flag (DecodeStop) is looked
// at before each row: a stopped decode gives a null picture and no reason.
QImage Read(QIODevice& device, qint64 limitBytes, QString& why);

}  // namespace TiffDecoder
