#pragma once
// A tab of the picture viewer window's tab bar: the kit's tab painted with the theme's picture
// viewer tab styles ("app.pictureView.tab.active" for the selected tab, ".inactive" for the
// others; read at each paint, so a theme change shows at the next one), with its icon one
// point lower so that the thumbnail sits under the taller title line. Main thread.
#include "widgets/MivoTabItem.h"

#include <memory>

class OrvelStyleGraphics;

class PictureViewerTabItem : public MivoTabItem {
 public:
  explicit PictureViewerTabItem(MivoTabBar* bar);

  Coordinates::sRect AreaIcon() const override;

  // The style of the item's state, shared by the tabs of every picture viewer window.
  static OrvelStyleGraphics& StyleGraphics(const MivoTabItem& item);

 private:
  // A text line in the tab's style, cut with "..." at the right where it is too wide.
  bool PaintText(const AreaGraphics& g, const QString& text) const;
};
