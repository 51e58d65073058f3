#pragma once
// Turning a picture upright by its EXIF orientation (1-8) while its rows are produced: each run
// of stored rows goes straight to its place in the upright picture, so that a decoder can fill
// the upright picture as it decodes, with no second full-size picture and no second pass.
#include <QImage>
#include <QSize>

namespace PictureTurn {

// Stored rows handed over at a time: one run of rows of a picture as wide as a large photo
// stays in the processor's cache while its columns are written out.
constexpr int kRowsPerRun = 16;

// The size of the upright picture for a stored picture of size; orientations 5-8 swap the sides.
// Values outside 2-8 count as 1.
QSize UprightSize(const QSize& stored, int orientation);

// Places count stored rows (32-bit pixels, the first of them row firstRow of a stored picture of
// storedSize) into upright, a picture of UprightSize(storedSize, orientation).
void PlaceRows(const uchar* rows, qsizetype stride, int firstRow, int count, const QSize& storedSize,
               int orientation, QImage& upright);

}  // namespace PictureTurn
