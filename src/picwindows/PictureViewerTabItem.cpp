#include "picwindows/PictureViewerTabItem.h"

Coordinates::sRect PictureViewerTabItem::AreaIcon() const {
  Coordinates::sRect area = MivoTabItem::AreaIcon();
  area.y += 1;
  return area;
}
