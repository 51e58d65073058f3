#pragma once
// A PNG encoder through libpng, which no image plug-in is asked about: Qt's own writer asks every
// one whether it writes the format, loading them all. A file is no larger than a well-made PNG
// of the same pixels (adaptive row filters at zlib's level 6) and made several times faster:
// a photo's rows are filtered adaptively at level 1 with run-length matching, which finds what
// level 6 finds in filtered rows; a flat picture's (a screenshot, a drawing, a palette picture,
// most pixels repeating their left neighbour) go unfiltered at level 6, where filters would
// turn its runs into noise. A thumbnail cache entry, made again at will, takes the cheapest
// coding that still compresses it; the picture's colour profile,
// resolution and texts go with it, as Qt's writer writes them, but for texts whose keys a PNG
// cannot hold as they are. Given the form of the file the picture replaces, the PNG keeps that
// file's chunks (texts, time, EXIF, resolution or its lack, background, what its colours mean
// while the picture's colour space is still that, significant bits while the samples are stored as
// they were, and the chunks marked safe to copy where they stood), its colour type, depth and interlacing where
// the pixels fit them (grey with alpha, 1, 2 or 4-bit grey, one transparent grey or colour, an
// alpha channel of opaque pixels), and its palette whole when the picture's is it; a palette
// picture (Format_Indexed8) is written with a palette. A file written over is coded again more
// slowly where the quick coding made it more than a quarter larger than it was (on a device that
// can be cut short, a buffer or a file, where the slower coding replaces the quicker one).
// Given the form of a file of another format, the PNG states that file's resolution, or none
// where it stated none, and keeps its grey of 1, 2 or 4 bits (a bilevel TIFF) while the pixels fit it.
// Any thread; keeps nothing between calls. Errors of the library end the write, never the
// process.
#include "osbridge/PictureForm.h"

#include <QImage>
#include <QString>
#include <QStringList>

class QIODevice;

namespace PngEncoder {

// What a PNG is made for: a file the user keeps, or an entry of the thumbnail cache.
enum class Use { File, CacheEntry };

// Writes picture as PNG into device; false with the library's or the device's reason in whyNot
// (when given). The keys of the texts left out are put in leftOutKeys (when given).
bool Encode(const QImage& picture, QIODevice& device, QString* whyNot = nullptr, QStringList* leftOutKeys = nullptr,
            const PictureForm& form = {}, Use use = Use::File);

}  // namespace PngEncoder
