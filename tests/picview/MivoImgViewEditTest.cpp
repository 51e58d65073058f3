#include "picview/MivoImgViewEdit.h"
#include "PicviewTestSupport.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

using Coordinates::sRect;

namespace {

using PicviewTest::Filled;
using PicviewTest::Render;

class TestEdit : public MivoImgViewEdit {
 public:
  using MivoImgViewEdit::ShouldDrawPreviewBackground;
};

TEST(MivoImgViewEdit, WithoutASelectionThePreviewCoversTheVisiblePicture) {
  MivoImgViewEdit view;
  view.resize(1000, 750);
  view.SetImage(Filled(2000, 1500, Qt::white));
  view.SetResizeScale(0.5);
  EXPECT_EQ(view.GetPreviewSource().size(), QSize(2000, 1500));
  const std::shared_ptr<QImage> out = view.GetPreviewOut();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->size(), QSize(1000, 750));
  EXPECT_EQ(out, view.PreviewImg);
}

TEST(MivoImgViewEdit, PreviewCoversTheVisiblePartOfTheSelectionAndShowsWhatIsDrawnIntoIt) {
  MivoImgViewEdit view;
  view.resize(600, 500);
  QImage picture = Filled(2000, 1500, Qt::white);
  picture.setPixel(100, 100, qRgb(1, 2, 3));
  view.SetImage(picture);
  view.SetResizeScale(2.0);
  view.SetScrollXY(-1700, -1250);
  view.SelectRect({100, 100, 400, 300});

  const QImage source = view.GetPreviewSource();
  EXPECT_EQ(source.size(), QSize(200, 150));
  EXPECT_EQ(source.pixel(0, 0), qRgb(1, 2, 3));
  const std::shared_ptr<QImage> out = view.GetPreviewOut();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->size(), QSize(400, 300));
  out->fill(Qt::red);
  int paints = 0;
  view.Events.Paint = [&](QPainter&) { ++paints; };
  const QImage shown = Render(view);
  const sRect at = view.ToViewRect({100, 100, 0, 0});
  EXPECT_EQ(at, (sRect{200, 200, 0, 0}));
  EXPECT_EQ(shown.pixel(200, 200), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(599, 499), qRgb(255, 0, 0));
  EXPECT_NE(shown.pixel(199, 199), qRgb(255, 0, 0));
  EXPECT_EQ(paints, 1);

  // The owner's Paint comes after the preview, so it draws over it.
  view.Events.Paint = [&](QPainter& g) { g.fillRect(300, 300, 1, 1, Qt::green); };
  EXPECT_EQ(Render(view).pixel(300, 300), qRgb(0, 255, 0));

  view.OnPreviewEnd();
  EXPECT_FALSE(view.PreviewImg);
  view.Events.Paint = [&](QPainter&) { ++paints; };
  EXPECT_NE(Render(view).pixel(300, 300), qRgb(255, 0, 0));
  EXPECT_EQ(paints, 2);
}

TEST(MivoImgViewEdit, APreviewOfAProfiledPictureIsShownInTheScreensColoursAndItsSourceKeepsTheFilesOwn) {
  const QRgb stored = qRgb(200, 40, 10);
  const QColorSpace p3(QColorSpace::DisplayP3);
  const QRgb shown = p3.transformationToColorSpace(QColorSpace::SRgb).map(stored);
  const auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 && std::abs(qBlue(a) - qBlue(b)) <= 2;
  };
  ASSERT_FALSE(near(shown, stored));
  // The picture marked with its profile, and an edit's result that the view is told the colours of.
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "marked" : "told");
    MivoImgViewEdit view;
    view.resize(300, 200);
    QImage picture = Filled(600, 400, QColor(stored));
    if (marked)
      picture.setColorSpace(p3);
    else
      view.SetColourSpace(p3);
    view.SetImage(picture);
    view.SetResizeScale(0.5);
    view.SelectRect({0, 0, 300, 400});
    EXPECT_EQ(view.GetPreviewSource().pixel(0, 0), stored);
    const std::shared_ptr<QImage> out = view.GetPreviewOut();
    ASSERT_TRUE(out);
    out->fill(stored);
    EXPECT_TRUE(near(Render(view).pixel(10, 10), shown));
    // What the filter draws next is shown, converted again.
    out->fill(qRgb(10, 40, 200));
    const QRgb again = p3.transformationToColorSpace(QColorSpace::SRgb).map(qRgb(10, 40, 200));
    EXPECT_TRUE(near(Render(view).pixel(10, 10), again));
  }
}

// A live preview of a see-through picture is see-through: its source and its canvas keep the
// alpha (never laid on white), and where the preview is see-through the view's backdrop shows,
// as for the picture itself, never the picture under the preview.
TEST(MivoImgViewEdit, ASeeThroughPreviewShowsTheViewsBackdrop) {
  MivoImgViewEdit view;
  view.resize(300, 200);
  QImage picture(300, 200, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  for (int y = 0; y < 200; ++y)
    for (int x = 150; x < 300; ++x) picture.setPixel(x, y, qRgb(255, 0, 0));
  view.SetImage(picture);
  const QImage source = view.GetPreviewSource();
  ASSERT_EQ(source.size(), QSize(300, 200));
  EXPECT_EQ(qAlpha(source.pixel(50, 100)), 0);
  std::shared_ptr<QImage> out = view.GetPreviewOut();
  ASSERT_TRUE(out);
  EXPECT_EQ(qAlpha(out->pixel(50, 100)), 0);
  {
    // As a filter dialog lays the source into the preview before filtering it.
    QPainter g(out.get());
    g.setCompositionMode(QPainter::CompositionMode_Source);
    g.drawImage(0, 0, source);
  }
  QImage shown = Render(view);
  EXPECT_EQ(shown.pixelColor(50, 100), view.BackgroundColor);
  EXPECT_EQ(shown.pixel(250, 100), qRgb(255, 0, 0));

  // An edit that makes the opaque part see-through: the backdrop shows, not the picture under it.
  out->fill(Qt::transparent);
  shown = Render(view);
  EXPECT_EQ(shown.pixelColor(250, 100), view.BackgroundColor);
}

TEST(MivoImgViewEdit, SelectionOutOfViewHasNoPreview) {
  MivoImgViewEdit view;
  view.resize(300, 200);
  view.SetImage(Filled(1000, 800, Qt::white));
  EXPECT_TRUE(view.GetPreviewOut());
  view.SelectRect({900, 700, 50, 50});
  EXPECT_TRUE(view.GetPreviewSource().isNull());
  EXPECT_FALSE(view.GetPreviewOut());
  EXPECT_FALSE(view.PreviewImg);

  MivoImgViewEdit empty;
  empty.resize(300, 200);
  EXPECT_TRUE(empty.GetPreviewSource().isNull());
  EXPECT_FALSE(empty.GetPreviewOut());
}

TEST(MivoImgViewEdit, PreviewUpdateRepaintsAtOnceWithItsFlag) {
  TestEdit view;
  view.resize(200, 100);
  view.SetImage(Filled(100, 50, Qt::white));
  std::vector<bool> seen;
  view.Events.Paint = [&](QPainter&) { seen.push_back(view.ShouldDrawPreviewBackground); };
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  seen.clear();
  view.OnPreviewUpdate(true);
  EXPECT_EQ(seen, std::vector<bool>{true});
  EXPECT_FALSE(view.ShouldDrawPreviewBackground);
  view.OnPreviewUpdate(false);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(MivoImgViewEdit, ImageUpdateEndsThePreviewAndKeepsTheView) {
  MivoImgViewEdit view;
  view.resize(200, 100);
  view.SetImage(Filled(400, 300, Qt::white));
  view.SetScrollX(50);
  view.SelectRect({160, 110, 3, 4});
  ASSERT_TRUE(view.GetPreviewOut());
  view.OnImageUpdate(Filled(500, 300, Qt::black));
  EXPECT_FALSE(view.PreviewImg);
  EXPECT_EQ(view.GetImage().size(), QSize(500, 300));
  EXPECT_EQ(view.ScrollX(), 50);
  EXPECT_EQ(view.GetSelectionRect(), (sRect{160, 110, 3, 4}));
}

// Workers read the picture and the selection while the main thread replaces both: every read
// is one whole value written, never a mix.
TEST(MivoImgViewEdit, WorkersReadConsistentCopiesWhileTheMainThreadWrites) {
  MivoImgViewEdit view;
  view.resize(100, 100);
  std::vector<QImage> pictures;
  for (int i = 1; i <= 4; ++i) pictures.push_back(Filled(i, i, Qt::white));
  view.SetImage(pictures[0]);
  std::atomic<bool> stop{false};
  std::atomic<int> faults{0};
  std::atomic<int> reads{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      while (!stop.load()) {
        const sRect s = view.GetSelectionRect();
        if (s.x != s.y || s.x != s.w || s.x != s.h) ++faults;
        const QImage img = view.GetImage();
        if (img.isNull() || img.width() != img.height() || img.pixel(0, 0) != qRgb(255, 255, 255)) ++faults;
        ++reads;
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    view.SelectRect({i, i, i, i});
    view.SetImage(pictures[i % 4]);
  }
  // Let each worker read at least once after the last write.
  const int target = reads.load() + 8;
  while (reads.load() < target) std::this_thread::yield();
  stop = true;
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(view.GetSelectionRect(), (sRect{1999, 1999, 1999, 1999}));
}

}  // namespace
