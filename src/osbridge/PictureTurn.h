#pragma once
// Turning a picture upright by its EXIF orientation (1-8) while its rows are produced: each run
// of stored rows goes straight to its place in the upright picture, so that a decoder can fill
// the upright picture as it decodes, with no second full-size picture and no second pass.
// Pixels are moved as they are, 32 or 64 bits each: no format conversion, exact values.
// Any thread; keeps nothing.
#include <QImage>
#include <QSize>

namespace PictureTurn {

// Stored rows handed over at a time: one run of rows of a picture as wide as a large photo
// stays in the processor's cache while its columns are written out.
constexpr int kRowsPerRun = 16;

// The size of the upright picture for a stored picture of size; orientations 5-8 swap the sides.
// Values outside 2-8 count as 1.
QSize UprightSize(const QSize& stored, int orientation);

// Places count stored rows (pixels of upright's depth, 32 or 64 bits, the first of them row
// firstRow of a stored picture of storedSize) into upright, a picture of
// UprightSize(storedSize, orientation). Nothing for another depth.
void PlaceRows(const uchar* rows, qsizetype stride, int firstRow, int count, const QSize& storedSize,
               int orientation, QImage& upright);

// A whole decoded picture turned upright into a new picture of its own format (a format of
// another depth than 32 or 64 bits becomes Format_ARGB32 first), with its colour space and
// resolution. Null for a null picture or when the memory cannot be had.
QImage Turned(const QImage& picture, int orientation);

}  // namespace PictureTurn
