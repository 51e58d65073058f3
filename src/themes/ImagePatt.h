#pragma once
// A nine-part pattern of a theme: nine part pictures on a three-by-three grid that render at
// any size. The corners keep their own size and fix the grid, the edges fill the spans between
// them (tiled, centred or stretched), the centre is tiled over the middle, all over a background
// colour. Loaded from a pattern folder's "patt.ppref" and its part pictures "1.png" ..
// "9.png" with optional grey masks "1Mask.png" ..; or from a single picture file, which renders
// tiled on black.
//
// Complete when constructed and never changed afterwards: shared as const and rendered from any
// thread.
#include <QColor>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <filesystem>

class ImagePatt {
 public:
  // How an edge part fills its span; any other value stretches.
  static constexpr int64_t kTile = 1;
  static constexpr int64_t kCentre = 2;

  // Loads file. A missing file, a document that is not a pattern document of a compatibility
  // version up to 100 leave the pattern unloaded; missing parts or masks only leave those
  // parts out. Failures to read the document or its pictures, and a "&c" background colour
  // shorter than 8 characters, throw.
  explicit ImagePatt(const std::filesystem::path& file);

  bool IsInited() const { return inited_; }

  // A new width x height picture rendered from the pattern; null when a side is below 1. The
  // picture allocator's exception passes through.
  QImage CreateImg(int64_t width, int64_t height) const;

  // A colour written as "&cRRGGBB" or "R,G,B" (opaque). A "&c" text shorter than 8 characters
  // throws OutOfBoundsException.
  static QColor CreateColor(const QString& text);

  // Part 1..9 (masks applied); null when missing or out of range.
  QImage Part(int number) const;
  int64_t ImgResizeMethodX() const { return resizeX_; }
  int64_t ImgResizeMethodY() const { return resizeY_; }
  QColor BGColor() const { return bgColor_; }
  QString Info_Creator() const { return infoCreator_; }
  QString Info_Message() const { return infoMessage_; }
  QString Info_URL() const { return infoUrl_; }

 private:
  void LoadDocument(const std::filesystem::path& file);

  bool inited_ = false;
  std::array<QImage, 9> imgs_;
  int64_t resizeX_ = 0;
  int64_t resizeY_ = 0;
  QColor bgColor_ = QColor(0, 0, 0);
  QString infoCreator_;
  QString infoMessage_;
  QString infoUrl_;
};
