#pragma once
// One place of the folder toolbar: the file or folder it stands for, the entry file that stores
// it, its place and size in the row, its selection and visibility marks, and its drawing.
//
// Drawn as a column: a 32-px icon centred at the top, a rounded selection mark behind the icon
// when selected, and the target's display name centred below it. The width is fixed when the
// item is made, from the caption in the application font (48 .. 96 px); a larger style font
// makes captions that DrawImg shortens.
//
// Owned by the store (ToolBarDB). Main thread only.
#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>

class OrvelFile;
class OrvelStyleGraphics;
class QPainter;

class ToolBarItemView {
 public:
  using Path = std::filesystem::path;

  // target may be null (then the item draws nothing); aliasFile is the entry file.
  ToolBarItemView(std::shared_ptr<OrvelFile> target, Path aliasFile);

  // The row look with the top left corner at (x, y), in the style's text settings; the caption
  // is shortened with an ellipsis to the item's width. Nothing for a hidden item. style may be
  // null (the painter's own settings).
  void DrawImg(OrvelStyleGraphics* style, QPainter& g, int64_t x, int64_t y);
  // A new Width x Height picture (opaque white) with the item drawn in it, from the stored
  // icon; the caption is not shortened but cut by the picture's edge. Blank for a hidden item
  // or one without target.
  QImage GetImg(OrvelStyleGraphics* style);
  // A new Width x Height picture of the dimmed dragging look: the icon with its white made
  // transparent, the whole cell darkened to about half, the caption in white at 10 px.
  QImage GetImgDraging();
  // The dragging look at (x, y) without dimming or selection mark, in the painter's colour.
  // Visible plays no part.
  void PlotImgDraging(QPainter& g, int64_t x, int64_t y);
  // The target; for an item without one, logs the fault and gives a new item without path.
  std::shared_ptr<OrvelFile> GetOFItem();
  Path GetAliasFolderItem() const { return AliasFile; }
  // Always null.
  QImage GetItemDisactive() const { return {}; }

  int64_t Width = 48;
  int64_t Height = 52;
  int64_t Left = 0;
  bool IsSelected = false;
  bool Visible = true;
  Path AliasFile;

 protected:
  std::shared_ptr<OrvelFile> TargetOF;
  // The target's icon as it was when the item was made.
  QImage Icon;

 private:
  // The icon's left edge inside the cell.
  int64_t IconX() const;
  // The caption's baseline inside the cell, for the painter's current font.
  int64_t CaptionY(const QPainter& g) const;
  void DrawSelectionMark(OrvelStyleGraphics* style, QPainter& g, int64_t x, int64_t y) const;
  // The caption measured and drawn unshortened (GetImg and the dragging look).
  void DrawWholeCaption(QPainter& g, int64_t x, int64_t y);
  QString Caption();
};
