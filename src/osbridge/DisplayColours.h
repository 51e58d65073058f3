#pragma once
// What is shown of a picture, in the screen's colours. A picture's pixels are stored in its own
// colour space (the file's embedded ICC profile, or a PNG's gamma and chromaticities, which the
// readers hand over as the picture's QColorSpace); the screen is taken to be sRGB. A picture
// without a colour space is sRGB already and is shown as it is.
//
// Only what is shown is converted, a copy made where the picture is decoded or scaled for
// showing: the pixels that an edit works on and a save writes keep the file's own values, and
// the profile goes with them. Any thread; a conversion is one pass over the pixels.
#include <QByteArray>
#include <QColorSpace>
#include <QImage>

namespace DisplayColours {

// The colour space an ICC profile describes; invalid (so sRGB) for none or one Qt does not read.
QColorSpace FromIcc(const QByteArray& profile);

// Whether pixels in space must be converted to be shown: a valid space other than sRGB.
bool NeedsConversion(const QColorSpace& space);

// picture converted from space (the picture's own when space is invalid) to sRGB, in a 32-bit
// or 64-bit colour format; the picture as it is when there is nothing to convert.
QImage ToShown(const QImage& picture, const QColorSpace& space = QColorSpace());

// The format a copy for showing (scaled or cut out of picture) is drawn in before ToShown
// converts it: 64-bit for a picture of more than 8 bits a channel whose colours are converted
// (space, or the picture's own when space is invalid), so that its gamma is applied before its
// values are brought down to 8 bits; Format_ARGB32_Premultiplied otherwise.
QImage::Format CopyFormat(const QImage& picture, const QColorSpace& space = QColorSpace());

// Sees every conversion ToShown makes with its number of pixels, on the converting thread, so
// that tests can check where whole pictures are converted. Null, the default, sees nothing.
using ConversionWatch = void (*)(qint64 pixels);
void SetConversionWatch(ConversionWatch watch);

}  // namespace DisplayColours
