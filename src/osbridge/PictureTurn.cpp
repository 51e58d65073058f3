/*
 * Turning works in runs: Turned cuts a whole picture into runs of kRowsPerRun rows, PlaceRows
 * checks each run and picks the pixel width, and Place copies it to its destination. Each stored
 * pixel has one place in the upright picture, worked out from its own row and column alone, so
 * runs share no state and may come in any order.
 */
#include "osbridge/PictureTurn.h"

#include <QColorSpace>

#include <algorithm>
#include <cstring>

namespace PictureTurn {
namespace {

int Normalised(int orientation) { return orientation >= 2 && orientation <= 8 ? orientation : 1; }

// Pixel fixes only how many bytes move together; the values are never interpreted. The caller has
// already normalised orientation and clamped count, since nothing is checked against the picture's
// bounds here.
template <typename Pixel>
void Place(const uchar* rows, qsizetype stride, int firstRow, int count, const QSize& storedSize, int orientation,
           QImage& upright) {
  const int w = storedSize.width();
  const int h = storedSize.height();
  const auto row = [&](int j) { return reinterpret_cast<const Pixel*>(rows + stride * j); };
  // QImage::bits detaches a shared picture, so the pointer is taken once, before any row is
  // written.
  uchar* const bits = upright.bits();
  const qsizetype outStride = upright.bytesPerLine();
  const auto outRow = [&](int y) { return reinterpret_cast<Pixel*>(bits + outStride * y); };

  if (orientation <= 4) {
    // Rows stay rows: top-bottom for 3 and 4, left-right for 2 and 3.
    const bool flipRows = orientation == 3 || orientation == 4;
    const bool mirrorRow = orientation == 2 || orientation == 3;
    for (int j = 0; j < count; ++j) {
      const int y = firstRow + j;
      Pixel* out = outRow(flipRows ? h - 1 - y : y);
      if (mirrorRow) std::reverse_copy(row(j), row(j) + w, out);
      else std::memcpy(out, row(j), size_t(w) * sizeof(Pixel));
    }
    return;
  }
  // Stored rows become columns: stored (x, y) lands in upright row x (5, 6) or w-1-x (7, 8),
  // at column y (5, 8) or h-1-y (6, 7). The run's pixels of one stored column are neighbours
  // in one upright row.
  const bool reverseRows = orientation == 7 || orientation == 8;
  const bool reverseColumns = orientation == 6 || orientation == 7;
  for (int x = 0; x < w; ++x) {
    Pixel* out = outRow(reverseRows ? w - 1 - x : x);
    if (reverseColumns) {
      // Later stored rows land further left, so the run is written backwards from here. With h 50
      // and firstRow 16, row 16 goes to column 33 and row 17 to column 32.
      Pixel* target = out + (h - 1 - firstRow);
      for (int j = 0; j < count; ++j) *(target - j) = row(j)[x];
    } else {
      Pixel* target = out + firstRow;
      for (int j = 0; j < count; ++j) target[j] = row(j)[x];
    }
  }
}

}  // namespace

QSize UprightSize(const QSize& stored, int orientation) {
  return Normalised(orientation) >= 5 ? stored.transposed() : stored;
}

void PlaceRows(const uchar* rows, qsizetype stride, int firstRow, int count, const QSize& storedSize,
               int orientation, QImage& upright) {
  orientation = Normalised(orientation);
  // Place trusts these sizes for its offsets; a mismatch would write outside the picture, so
  // nothing is placed.
  if (upright.size() != UprightSize(storedSize, orientation)) return;
  // The last run may be short: of 50 rows, the one starting at 48 is cut from 16 to 2. firstRow
  // must not exceed the height, as std::clamp needs ordered bounds.
  count = std::clamp(count, 0, storedSize.height() - firstRow);
  if (upright.depth() == 32) Place<quint32>(rows, stride, firstRow, count, storedSize, orientation, upright);
  else if (upright.depth() == 64) Place<quint64>(rows, stride, firstRow, count, storedSize, orientation, upright);
}

QImage Turned(const QImage& picture, int orientation) {
  if (picture.isNull()) return {};
  const QImage source =
      picture.depth() == 32 || picture.depth() == 64 ? picture : picture.convertToFormat(QImage::Format_ARGB32);
  QImage turned(UprightSize(source.size(), orientation), source.format());
  if (turned.isNull()) return {};
  turned.setColorSpace(source.colorSpace());
  // When the sides swap, the horizontal and vertical resolutions swap with them.
  const bool swapped = Normalised(orientation) >= 5;
  turned.setDotsPerMeterX(swapped ? source.dotsPerMeterY() : source.dotsPerMeterX());
  turned.setDotsPerMeterY(swapped ? source.dotsPerMeterX() : source.dotsPerMeterY());
  for (int y = 0; y < source.height(); y += kRowsPerRun) {
    PlaceRows(source.constScanLine(y), source.bytesPerLine(), y, kRowsPerRun, source.size(), orientation, turned);
  }
  return turned;
}

}  // namespace PictureTurn
