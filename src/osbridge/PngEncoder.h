#pragma once
// A PNG encoder through libpng, which no image plug-in is asked about: Qt's own writer asks every
// one whether it writes the format, loading them all. Rows filtered adaptively at zlib level 6,
// so a file is no larger than a well-made PNG of the same pixels; the picture's colour profile,
// resolution and texts go with it, as Qt's writer writes them, but for texts whose keys a PNG
// cannot hold as they are. Given the form of the file the picture replaces, the PNG keeps that
// file's chunks (texts, time, resolution, background, and gamma and primaries in place of a
// profile made from them) and a palette picture (Format_Indexed8) is written with a palette.
// Any thread; keeps nothing between calls. Errors of the library end the write, never the
// process.
#include "osbridge/PictureForm.h"

#include <QImage>
#include <QString>
#include <QStringList>

class QIODevice;

namespace PngEncoder {

// Writes picture as PNG into device; false with the library's or the device's reason in whyNot
// (when given). The keys of the texts left out are put in leftOutKeys (when given).
bool Encode(const QImage& picture, QIODevice& device, QString* whyNot = nullptr, QStringList* leftOutKeys = nullptr,
            const PictureForm& form = {});

}  // namespace PngEncoder
