#pragma once
// One tab of a folder window's tab bar: it stands for a folder object (TargetOF) and paints
// from the theme, the selected tab with "app.folderView.tab.active", the others with
// "app.folderView.tab.inactive": fill and top, left and right edges, the theme's close-box
// picture (its white left out) or the kit's cross, the folder's own icon and its display name.
//
// Setting another target renders the folder's icon once into a 128-pixel picture that becomes
// the item's Icon (the dragging window shows it when the tab has no thumbnail); it does not
// repaint. Main thread only.
#include "widgets/MivoTabItem.h"

#include <QImage>

#include <memory>

class OrvelFile;
class OrvelStyleGraphics;

class FolderViewerTabItem : public MivoTabItem {
 public:
  explicit FolderViewerTabItem(MivoTabBar* bar);

  std::shared_ptr<OrvelFile> TargetOF() const { return _TargetOF; }
  // Nothing for the object already held (identity); a null target keeps the Icon.
  void SetTargetOF(const std::shared_ptr<OrvelFile>& target);

  // The style the item paints with: the active package when it is selected, else the inactive
  // one. Made on first use and kept for the run; they read the theme at each paint.
  static OrvelStyleGraphics& StyleGraphics(const MivoTabItem& item);
  // The fill and the top, left and right edges of a tab over the whole of g.
  static void PaintTabBackground(OrvelStyleGraphics& sg, const AreaGraphics& g);
  // A theme picture with its pure white made transparent, converted once per picture.
  static QImage TransparentThemePicture(const QImage& picture);

 protected:
  void PaintBackground(const AreaGraphics& g) override;
  void PaintCloseBox(const AreaGraphics& g) override;
  void PaintIcon(QPainter* g, Coordinates::sRect area) override;
  void PaintTitle(const AreaGraphics& g) override;

 private:
  std::shared_ptr<OrvelFile> _TargetOF;
};
