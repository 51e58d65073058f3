#pragma once
// The size of one file cell and of the picture inside it, and the screen scale it is drawn at.
// Everything that draws a cell alone (dialogs showing an item) makes one and hands it to
// OrvelFileView. A value; any thread once made.
#include <cstdint>

class OrvelFileViewSettings {
 public:
  // A cell of width x height points at the main screen's scale (1 without a screen). An image
  // size below 1 means the largest picture that fits the cell.
  OrvelFileViewSettings(int64_t width, int64_t height, int64_t imgSize);

  // The side of the square picture in points: ImgSize when set and fitting, else the cell's
  // shorter side.
  int64_t PictureSide() const;

  int64_t Width = 0;
  int64_t Height = 0;
  int64_t ImgSize = 0;
  double Scale = 1.0;
};
