#pragma once
// Lays pictures out on pages: every page of a PageGraphics is cut into equal cells, row by row
// from the top left, and each DrawPicture takes the next cell (a new page when the last one is
// full). A picture may be turned a quarter turn to its cell's orientation, is fitted into the
// cell or fills it (cropped), is never drawn below MinResolution dots per inch, and may be
// repeated until its page is full. The pages carry no colour profile: a picture in a colour space
// other than sRGB is converted to sRGB once as it is placed, so it prints in the colours it is
// shown in. Print lets go of the pages: the printer sends its job once no one else holds them.
// Made for one job on the main thread.
#include "core/Rect.h"

#include <QImage>

#include <cstdint>
#include <memory>

class PageGraphics;

class PicturePagePrinter {
 public:
  // The print dialog first; after a cancel nothing is ever drawn. One cell per page.
  PicturePagePrinter();
  // Counts below 1 count as 1. A null g draws nothing.
  explicit PicturePagePrinter(std::shared_ptr<PageGraphics> g, int64_t xCount = 1, int64_t yCount = 1);
  virtual ~PicturePagePrinter();
  PicturePagePrinter(const PicturePagePrinter&) = delete;
  PicturePagePrinter& operator=(const PicturePagePrinter&) = delete;

  // Places picture in the next cell; nothing without a picture or pages. Throws what the
  // picture allocator throws (the cell then stays free).
  virtual void DrawPicture(const QImage& picture);
  // Ends the job on this side; later drawing does nothing.
  virtual void Print();
  // The cell the next picture takes, in page units.
  virtual Rect GetNextPrintRect() const;
  // picture centred in rect at scale, clipped to rect.
  virtual void DrawPictureInRectWithScale(PageGraphics* g, const QImage& picture, const Rect& rect,
                                          double scale);
  // picture turned by rotation radians, centred in a new w x h work picture, drawn at (x, y).
  virtual void DrawPixmapShape(const QImage& picture, double rotation, int64_t x, int64_t y, int64_t w, int64_t h);

  // picture turned by rotation radians (clockwise for a positive value) about the centre of a
  // new opaque white w x h picture. Throws what the picture allocator throws.
  static QImage RenderShape(const QImage& picture, double rotation, int64_t w, int64_t h);
  // Dots per inch of picture, rounded; 0 when unknown.
  static int64_t HorizontalResolution(const QImage& picture);
  static int64_t VerticalResolution(const QImage& picture);

  int64_t MinResolution = 72;
  bool ShouldTurnImg = false;
  bool ShouldRemoveMargin = false;
  bool ShouldRepeat = false;

  int64_t ImgXCount() const { return xCount_; }
  int64_t ImgYCount() const { return yCount_; }
  int64_t ImgPerPage() const { return xCount_ * yCount_; }
  int64_t PrintedImgCount() const { return printed_; }
  const std::shared_ptr<PageGraphics>& G() const { return g_; }

 private:
  std::shared_ptr<PageGraphics> g_;
  int64_t xCount_ = 1;
  int64_t yCount_ = 1;
  int64_t printed_ = 0;
};
