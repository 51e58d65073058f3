#pragma once
// A tab of the picture viewer window's tab bar: the kit's tab with its icon one point lower, so
// that the thumbnail sits centred under the taller title line of the theme.
#include "widgets/MivoTabItem.h"

class PictureViewerTabItem : public MivoTabItem {
 public:
  using MivoTabItem::MivoTabItem;

  Coordinates::sRect AreaIcon() const override;
};
