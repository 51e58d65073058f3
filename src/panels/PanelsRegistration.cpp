#include "panels/PanelsRegistration.h"

#include "fileops/OrvelFileView.h"
#include "fileops/OrvelFileViewSettings.h"
#include "panels/OrvelFileViewCell.h"

namespace PanelsRegistration {

void Register() {
  OrvelFileViewSettings::SetTextSizeSource(&OrvelFileView::StyleTextSize);
  OrvelFileViewSettings::WatchScreenScale();
  OrvelFileView::SetCellPainter(&OrvelFileView::PaintCell);
}

}  // namespace PanelsRegistration
