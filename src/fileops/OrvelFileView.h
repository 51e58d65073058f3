#pragma once
// Cell pictures of file items for windows that show one item alone (the rename sheet, the
// collision question). The file panels draw the real cell and install it here at start-up;
// until then the default draws the item's icon fitted into the cell's square, on a highlight
// when the item is selected. Any thread; the painter is installed before workers run.
#include "fileops/OrvelFileViewSettings.h"

#include <QImage>
#include <functional>
#include <memory>

class OrvelFile;

namespace OrvelFileView {

// Draws the cell of item into picture, a new transparent picture of the settings' size at their
// scale (its device pixel ratio is set, so it is drawn on in points). With loadNow a missing
// preview is made at once. May throw.
using CellPainter =
    std::function<void(QImage& picture, const OrvelFileViewSettings& settings, OrvelFile& item, bool loadNow)>;

// The cell of item alone in a new transparent picture of trunc(Width x Scale) x
// trunc(Height x Scale) pixels at trunc(72 x Scale) dpi, drawn on in points. Null for a nil
// item or a size below one pixel; a failure is logged under "OFView" and gives null.
QImage GetImgView(const OrvelFileViewSettings& settings, const std::shared_ptr<OrvelFile>& item, bool loadNow);
// GetImgView with fresh settings of that size, the automatic picture size, nothing loaded on
// the spot.
QImage GetDefaultImgView(int64_t width, int64_t height, const std::shared_ptr<OrvelFile>& item);

// Installs the cell drawing of the file panels; nullptr restores the default.
void SetCellPainter(CellPainter painter);

}  // namespace OrvelFileView
