#pragma once
// Cell pictures of file items for windows that show one item alone (the rename sheet, the
// collision question). The file panels draw the real cell and install it here at start-up
// (FileCellService); until then the default draws the item's icon fitted into the cell's
// square, on a highlight when the item is selected. Main thread only.
#include "fileops/OrvelFileViewSettings.h"

#include "core/ServiceSlot.h"

#include <QImage>
#include <cstdint>
#include <memory>

class OrvelFile;

// The file panels' cell, which lives above this library; the panels install it. Main thread
// only: workers read the text size through OrvelFileViewSettings, which keeps a copy.
class FileCellService : public InstallableService<FileCellService> {
 public:
  virtual ~FileCellService() = default;
  virtual bool IsAvailable() const { return false; }
  // Draws the cell of item into picture, a new transparent picture of the settings' size at
  // their scale (its device pixel ratio is set, so it is drawn on in points). With loadNow a
  // missing preview is made at once. May throw. Default: the icon fitted into the centred
  // square, over a rounded highlight when selected.
  virtual void PaintCell(QImage& picture, const OrvelFileViewSettings& settings, OrvelFile& item, bool loadNow);
  // The "textSize" of the cell style, by isPickup. Default 0.
  virtual int64_t TextSize(bool /*isPickup*/) const { return 0; }
};

namespace OrvelFileView {

// The cell of item alone in a new transparent picture of trunc(Width x Scale) x
// trunc(Height x Scale) pixels at trunc(72 x Scale) dpi, drawn on in points. Null for a nil
// item or a size below one pixel; a failure is logged under "OFView" and gives null.
QImage GetImgView(const OrvelFileViewSettings& settings, const std::shared_ptr<OrvelFile>& item, bool loadNow);
// GetImgView with fresh settings of that size, the automatic picture size, nothing loaded on
// the spot.
QImage GetDefaultImgView(int64_t width, int64_t height, const std::shared_ptr<OrvelFile>& item);

}  // namespace OrvelFileView
