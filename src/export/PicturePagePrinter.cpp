/*
 * Places pictures one after another in a grid of page cells, with a single running count deciding
 * both the cell and the page breaks. DrawPicture picks the cell, an optional turn and a scale,
 * then hands over to DrawPictureInRectWithScale, which centres the picture and crops what does not
 * fit. Turned pictures are first rendered into a new picture by RenderShape. Releasing the page
 * graphics ends the work, and the null pointer then makes later drawing do nothing.
 */
#include "export/PicturePagePrinter.h"

#include "export/PageGraphics.h"

#include "core/LogMng.h"
#include "core/MPicMng.h"
#include "osbridge/DisplayColours.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// A quarter turn as the layouts have always turned pictures (a hair short of pi / 2).
constexpr double kQuarterTurn = 1.5707963267945;

// Cuts toward zero, so -2.7 becomes -2, not -3.
int64_t TruncToInt(double v) { return static_cast<int64_t>(v); }

}  // namespace

PicturePagePrinter::PicturePagePrinter() : PicturePagePrinter(PrintPlatform::OpenPrinterDialog(nullptr, nullptr)) {}

PicturePagePrinter::PicturePagePrinter(std::shared_ptr<PageGraphics> g, int64_t xCount, int64_t yCount)
    : g_(std::move(g)), xCount_(std::max<int64_t>(1, xCount)), yCount_(std::max<int64_t>(1, yCount)) {}

PicturePagePrinter::~PicturePagePrinter() { LogMng::AddToLog(QStringLiteral("PPP"), QStringLiteral("Cloed")); }

int64_t PicturePagePrinter::HorizontalResolution(const QImage& picture) {
  // One inch is 0.0254 metres. Rounding matters because the stored value is whole dots per metre:
  // 11811 gives 299.9994, which must count as 300.
  return std::llround(picture.dotsPerMeterX() * 0.0254);
}

int64_t PicturePagePrinter::VerticalResolution(const QImage& picture) {
  return std::llround(picture.dotsPerMeterY() * 0.0254);
}

Rect PicturePagePrinter::GetNextPrintRect() const {
  // With 2 columns and 3 rows, a count of 7 gives index 1: column 1, row 0 of the second page.
  const int64_t index = printed_ % ImgPerPage();
  const int64_t column = index % xCount_;
  const int64_t row = index / xCount_;
  const double width = g_ ? g_->Width() : 0;
  const double height = g_ ? g_->Height() : 0;
  // Rounding up keeps cell edges on whole units, so the last cell may reach past the page: a width
  // of 595 in 2 columns gives cells of 298, ending at 596.
  const double cellW = std::ceil(width / static_cast<double>(xCount_));
  const double cellH = std::ceil(height / static_cast<double>(yCount_));
  return Rect(static_cast<double>(column) * cellW, static_cast<double>(row) * cellH, cellW, cellH);
}

void PicturePagePrinter::DrawPicture(const QImage& given) {
  if (given.isNull() || !g_) return;
  const QImage source = DisplayColours::ToShown(given);
  // The page breaks only when another picture arrives, so a full last page is not followed by a
  // blank one.
  if (printed_ > 0 && printed_ % ImgPerPage() == 0) g_->NextPage();
  Rect cell = GetNextPrintRect();

  double w = source.width();
  double h = source.height();
  bool turn = false;
  if (ShouldTurnImg) {
    const bool pictureLandscape = source.height() < source.width();
    const bool cellLandscape = cell.W > cell.H;
    // A square counts as not landscape, so a square picture is turned in a landscape cell.
    if (pictureLandscape != cellLandscape) {
      turn = true;
      // The scale must be worked out from the size the picture has after the turn.
      std::swap(w, h);
    }
  }

  const double sx = cell.W / w;
  const double sy = cell.H / h;
  // The larger ratio fills the cell and crops the excess; the smaller one shows the whole picture
  // and leaves a margin.
  double scale = ShouldRemoveMargin ? std::max(sx, sy) : std::min(sx, sy);

  const int64_t hres = HorizontalResolution(source);
  const int64_t vres = VerticalResolution(source);
  const int64_t effective =
      (hres < 2 || vres < 2) ? 72
                             : TruncToInt(std::min(static_cast<double>(hres) / scale, static_cast<double>(vres) / scale));
  // Shrinks the scale until the resolution meets the minimum: 300 dots per inch at scale 6 gives
  // 50, and with a minimum of 72 the scale becomes 50 * 6 / 72, about 4.17, where 300 / 4.17 is 72
  // again.
  if (effective < MinResolution) scale = static_cast<double>(effective) * scale / static_cast<double>(MinResolution);

  // Rendered once here and reused for every repeat below.
  const QImage picture = turn ? RenderShape(source, kQuarterTurn, TruncToInt(w), TruncToInt(h)) : source;
  DrawPictureInRectWithScale(g_.get(), picture, cell, scale);
  ++printed_;

  if (!ShouldRepeat) return;
  // Stops at the page's last cell: after the first picture on a 2 by 2 page it draws three more,
  // and the next DrawPicture starts a new page.
  while (printed_ % ImgPerPage() != 0) {
    cell = GetNextPrintRect();
    DrawPictureInRectWithScale(g_.get(), picture, cell, scale);
    ++printed_;
  }
}

void PicturePagePrinter::Print() { g_.reset(); }

void PicturePagePrinter::DrawPictureInRectWithScale(PageGraphics* g, const QImage& picture, const Rect& rect,
                                                    double scale) {
  // A scale of zero or less would break the divisions by scale below.
  if (!g || picture.isNull() || scale <= 0) return;
  const double pw = picture.width();
  const double ph = picture.height();
  // Sizes round to the nearest whole unit: a scale taken from the cell's own width gives back
  // that width a hair short (1919.9999 pixels of 1920), and cutting it off would lose a column.
  int64_t dw = std::llround(pw * scale);
  int64_t dh = std::llround(ph * scale);
  // For a picture larger than the cell this start lies outside it. A 200 pixel width at scale 1 in
  // a cell 100 wide starts 50 before the cell; the clipping below brings it back to the cell's
  // edge with width 100.
  int64_t dx = TruncToInt(rect.X - (static_cast<double>(dw) - rect.W) * 0.5);
  int64_t dy = TruncToInt(rect.Y - (static_cast<double>(dh) - rect.H) * 0.5);
  dw = TruncToInt(std::min(static_cast<double>(dw), rect.W));
  dh = TruncToInt(std::min(static_cast<double>(dh), rect.H));
  dx = TruncToInt(std::max(static_cast<double>(dx), rect.X));
  dy = TruncToInt(std::max(static_cast<double>(dy), rect.Y));
  // The source is cropped to match the clipped target: in the same example 100 pixels are taken,
  // starting at pixel 50, so the middle of the picture shows.
  const int64_t sw = std::llround(std::min(pw, rect.W / scale));
  const int64_t sh = std::llround(std::min(ph, rect.H / scale));
  const int64_t sx = TruncToInt(std::max(0.0, (pw - static_cast<double>(sw)) * 0.5));
  const int64_t sy = TruncToInt(std::max(0.0, (ph - static_cast<double>(sh)) * 0.5));
  g->DrawPicture(picture, QRectF(sx, sy, sw, sh), QRectF(dx, dy, dw, dh));
}

void PicturePagePrinter::DrawPixmapShape(const QImage& picture, double rotation, int64_t x, int64_t y, int64_t w,
                                         int64_t h) {
  if (!g_) return;
  const QImage work = RenderShape(DisplayColours::ToShown(picture), rotation, w, h);
  // The work picture is exactly w by h, so it is drawn at one pixel per page unit.
  g_->DrawPicture(work, QRectF(work.rect()), QRectF(x, y, w, h));
}

QImage PicturePagePrinter::RenderShape(const QImage& picture, double rotation, int64_t w, int64_t h) {
  QImage work = MPicMng::NewMPicture(w, h, 32, 1, 1);
  QPainter painter(&work);
  // No smoothing: a quarter turn moves whole pixels and must not blur them.
  painter.translate(static_cast<double>(w) * 0.5, static_cast<double>(h) * 0.5);
  // The origin is already at the centre of the work picture, so the turn is about that point, and
  // drawing from minus half the size puts the picture's own centre there. QPainter takes degrees.
  painter.rotate(qRadiansToDegrees(rotation));
  painter.drawImage(QPointF(-picture.width() * 0.5, -picture.height() * 0.5), picture);
  return work;
}
