/*
 * Checks line, outline and fill drawing pixel by pixel on small white images. Draw() runs a
 * drawing callback and turns the image into rows of characters, which are compared with
 * hand-written pictures or with a thick line built from a thin one. Translucent pens, the
 * painter's own translation and clip, and coordinates beyond 32 bits are covered as well.
 */
#include "core/PenDrawing.h"

#include <QImage>
#include <QPainter>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

namespace {

using PenDrawing::Pen;

// Draws on a white w x h picture and answers its rows: '#' for a changed pixel, '.' for white.
QStringList Draw(int w, int h, const std::function<void(QPainter&)>& draw) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    // Scoped so that the painter has ended before the pixels are read.
    QPainter g(&image);
    draw(g);
  }
  QStringList rows;
  for (int y = 0; y < h; ++y) {
    QString row;
    for (int x = 0; x < w; ++x) row += image.pixel(x, y) == qRgb(255, 255, 255) ? '.' : '#';
    rows << row;
  }
  return rows;
}

TEST(PenDrawing, LinesIncludeBothEndsAndGrowRightAndDown) {
  // The pen's top left corner sits on each point: the 2 x 2 pen going from (1,1) to (3,1) covers
  // columns 1 to 4 and rows 1 to 2. The shallow line rounds its row, 0.4 giving 0 at x = 1 and 0.8
  // giving 1 at x = 2.
  const struct {
    const char* name;
    int x1, y1, x2, y2;
    int pw, ph;
    QStringList rows;
  } cases[] = {
      {"horizontal", 1, 1, 4, 1, 1, 1, {"......", ".####.", "......", "......"}},
      {"right to left", 4, 1, 1, 1, 1, 1, {"......", ".####.", "......", "......"}},
      {"vertical", 2, 0, 2, 2, 1, 1, {"..#...", "..#...", "..#...", "......"}},
      {"one point", 3, 2, 3, 2, 1, 1, {"......", "......", "...#..", "......"}},
      {"2 x 2 pen", 1, 1, 3, 1, 2, 2, {"......", ".####.", ".####.", "......"}},
      {"3 x 1 pen down", 0, 0, 0, 2, 3, 1, {"###...", "###...", "###...", "......"}},
      {"diagonal", 0, 0, 3, 3, 1, 1, {"#.....", ".#....", "..#...", "...#.."}},
      {"anti-diagonal", 3, 0, 0, 3, 1, 1, {"...#..", "..#...", ".#....", "#....."}},
      {"shallow", 0, 0, 5, 2, 1, 1, {"##....", "..##..", "....##", "......"}},
      {"past the edge is clipped", 4, 3, 9, 3, 1, 1, {"......", "......", "......", "....##"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Draw(6, 4, [&](QPainter& g) { PenDrawing::DrawLine(g, c.x1, c.y1, c.x2, c.y2, {Qt::black, c.pw, c.ph}); }),
              c.rows);
  }
}

TEST(PenDrawing, AThickLineIsTheThinLineWithEachPointGrownToThePen) {
  const struct {
    int x1, y1, x2, y2;
  } lines[] = {{1, 1, 14, 6}, {14, 1, 2, 9}, {3, 12, 5, 1}, {2, 2, 12, 12}};
  for (const auto& l : lines) {
    const QStringList thin = Draw(20, 16, [&](QPainter& g) { PenDrawing::DrawLine(g, l.x1, l.y1, l.x2, l.y2, {}); });
    // The reference is built from the thin line alone, each point widened to 2 x 3 and cut at the
    // image edge.
    QStringList grown(16, QString(20, '.'));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 20; ++x)
        if (thin[y][x] == '#')
          for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 2; ++dx)
              if (y + dy < 16 && x + dx < 20) grown[y + dy][x + dx] = '#';
    EXPECT_EQ(Draw(20, 16, [&](QPainter& g) { PenDrawing::DrawLine(g, l.x1, l.y1, l.x2, l.y2, {Qt::black, 2, 3}); }),
              grown)
        << l.x1 << "," << l.y1 << " - " << l.x2 << "," << l.y2;
  }
}

TEST(PenDrawing, TranslucentPensPaintEachPixelOnce) {
  QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    QPainter g(&image);
    PenDrawing::DrawLine(g, 1, 1, 8, 6, {QColor(0, 0, 0, 128), 3, 3});
    // Two edges of height 2 don't fit into height 3 without overlapping, so a rectangle painted as
    // four strips could darken the shared row twice.
    PenDrawing::DrawRect(g, 0, 9, 12, 3, {QColor(0, 0, 0, 128), 5, 2});  // below the line
  }
  QRgb first = 0;
  int covered = 0;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      const QRgb p = image.pixel(x, y);
      if (p == qRgb(255, 255, 255)) continue;
      if (!covered++) first = p;
      ASSERT_EQ(p, first) << x << "," << y;
    }
  }
  // Guards against passing with nothing drawn. Half-opaque black over white leaves about 127 for
  // red, well under the bound of 200.
  EXPECT_GT(covered, 30);
  EXPECT_LT(qRed(first), 200);
}

// Unlike lines, outlines stay within w x h. With a 2 x 2 pen in a 3 x 3 rectangle the two sides
// need 4 columns, so no hole is left.
TEST(PenDrawing, RectanglesAreOutlinedInside) {
  const struct {
    const char* name;
    int x, y, w, h, pw, ph;
    QStringList rows;
  } cases[] = {
      {"1 x 1", 1, 1, 5, 4, 1, 1, {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."}},
      {"2 x 1", 0, 0, 6, 4, 2, 1, {"######.", "##..##.", "##..##.", "######.", ".......", "......."}},
      {"pen as large fills", 1, 1, 3, 3, 2, 2, {".......", ".###...", ".###...", ".###...", ".......", "......."}},
      {"empty rectangle", 1, 1, 0, 3, 1, 1, {".......", ".......", ".......", ".......", ".......", "......."}},
      {"no pen", 1, 1, 3, 3, 0, 1, {".......", ".......", ".......", ".......", ".......", "......."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Draw(7, 6, [&](QPainter& g) { PenDrawing::DrawRect(g, c.x, c.y, c.w, c.h, {Qt::black, c.pw, c.ph}); }),
              c.rows);
  }
}

TEST(PenDrawing, FillsAndThePaintersTranslationAndClip) {
  EXPECT_EQ(Draw(6, 3,
                 [](QPainter& g) {
                   PenDrawing::FillRect(g, 0, 0, 2, 2, Qt::black);
                   PenDrawing::FillRect(g, 3, 0, 0, 2, Qt::black);  // nothing
                   g.translate(3, 1);
                   // The clip is set after the translation, so it covers columns 3 and 4 and rows
                   // 1 and 2 of the image, and cuts the 6 x 5 stroke to 2 x 2.
                   g.setClipRect(0, 0, 2, 2);
                   PenDrawing::DrawLine(g, 0, 0, 5, 0, {Qt::black, 1, 5});
                   PenDrawing::DrawLine(g, 0, 0, 0, 0, {Qt::black, 0, 1});  // no pen: nothing
                 }),
            QStringList({"##....", "##.##.", "...##."}));
}

TEST(PenDrawing, FarOffCoordinatesDoNotOverflow) {
  EXPECT_EQ(Draw(4, 2,
                 [](QPainter& g) {
                   PenDrawing::DrawLine(g, -(int64_t{1} << 40), 0, int64_t{1} << 40, 0, {});
                   PenDrawing::FillRect(g, int64_t{1} << 40, 0, int64_t{1} << 40, 5, Qt::black);
                   // Starts far to the left and ends before column 2, so columns 0 and 1 are
                   // painted.
                   PenDrawing::FillRect(g, -(int64_t{1} << 40), 1, (int64_t{1} << 40) + 2, 1, Qt::black);
                   // 3 + INT64_MAX exceeds int64_t, so the right edge can't simply be added up;
                   // column 3 must still be painted.
                   PenDrawing::FillRect(g, 3, 1, INT64_MAX, 1, Qt::black);
                 }),
            QStringList({"####", "##.#"}));
}

}  // namespace
