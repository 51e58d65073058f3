#include "picview/MivoImgView.h"
#include "PicviewTestSupport.h"

#include "core/ErrMng.h"
#include "core/InputState.h"
#include "osbridge/DisplayColours.h"
#include "osbridge/OSLib.h"
#include "support/MadePictures.h"
#include "support/LoggedRows.h"
#include "support/TestSupport.h"
#include "support/SyslogCapture.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QFile>
#include <QCoreApplication>
#include <QPainter>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>

#include <sys/mman.h>

using Coordinates::sRect;

namespace {

using PicviewTest::Filled;
using PicviewTest::Render;

// A picture whose pixel (x, y) tells its position, to check which part was copied.
QImage Gradient(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + (y / 256)));
  return img;
}

// Exposes the protected operations and lets a test choose the device scale.
class PaintTestView : public MivoImgView {
 public:
  using MivoImgView::BackgroundArea;
  using MivoImgView::ImageArea;
  using MivoImgView::ImageSourceArea;
  using MivoImgView::UpdateGrid;

  double ScaleFactor() const override { return sf > 0 ? sf : MivoImgView::ScaleFactor(); }
  double sf = 0;  // 0: the real one
};

struct ViewCounts {
  int scale = 0;
  int scroll = 0;
  int sel = 0;
  int paint = 0;
};

void Count(MivoImgView& view, ViewCounts& c) {
  view.Events.ScaleChanged = [&c] { ++c.scale; };
  view.Events.ScrollChanged = [&c] { ++c.scroll; };
  view.Events.SelChanged = [&c] { ++c.sel; };
  view.Events.Paint = [&c](QPainter&) { ++c.paint; };
}

bool Bright(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }

// The bounding box of the bright pixels inside area.
QRect BrightBox(const QImage& img, QRect area) {
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (Bright(img.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(MivoImgView, ScrollAndScaleEventsFollowRealChangesOnly) {
  PaintTestView view;
  view.resize(400, 300);
  ViewCounts c;
  Count(view, c);
  view.SetImage(Filled(1000, 800, Qt::white));
  view.SetScrollX(10000);
  EXPECT_EQ(view.ScrollX(), 300);
  view.SetScrollX(10000);
  EXPECT_EQ(c.scroll, 1);
  view.SetScrollX(100);
  c = {};
  view.SetResizeScale(2.0);
  EXPECT_EQ(view.ScrollX(), 200);
  EXPECT_EQ(c.scale, 1);
  EXPECT_EQ(c.scroll, 0);
  view.SetResizeScale(0);
  view.SetResizeScale(2.0);
  view.SetScrollXY(200, 0);
  EXPECT_EQ(c.scale, 1);
  EXPECT_EQ(c.scroll, 0);
  view.SetScrollXY(-5, 7);
  EXPECT_EQ(c.scroll, 1);
  // The fit re-clamps the offsets to the new, empty range silently, so centring changes nothing.
  view.SetScalAuto(1.0);
  EXPECT_DOUBLE_EQ(view.ResizeScale(), 0.375);
  EXPECT_EQ(view.ScrollX(), 0);
  EXPECT_EQ(view.ScrollY(), 0);
  EXPECT_EQ(c.scale, 2);
  EXPECT_EQ(c.scroll, 1);
  view.SetResizeScale(3.0);
  view.SetScrollXY(100, 100);
  view.SetScalAuto(1.0);
  EXPECT_EQ(c.scroll, 2);
  EXPECT_EQ(c.sel, 0);
}

TEST(MivoImgView, SelectionOperationsStoreAsGivenAndAnnounce) {
  MivoImgView view;
  ViewCounts c;
  Count(view, c);
  view.SelectAll();  // no picture: nothing
  EXPECT_EQ(c.sel, 0);
  view.SelectRect({5, 6, -7, 8});
  EXPECT_EQ(view.Selection(), (sRect{5, 6, -7, 8}));
  view.SelectNone();
  view.SelectNone();
  EXPECT_EQ(view.Selection(), sRect{});
  view.SetImage(Filled(30, 20, Qt::white));
  view.SelectAll();
  EXPECT_EQ(view.Selection(), (sRect{0, 0, 30, 20}));
  EXPECT_EQ(c.sel, 4);
}

TEST(MivoImgView, PaintWithoutAPictureFillsTheBackgroundAndRaisesPaint) {
  MivoImgView view;
  view.resize(60, 40);
  ViewCounts c;
  Count(view, c);
  const QImage out = Render(view);
  EXPECT_EQ(c.paint, 1);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) ASSERT_EQ(out.pixel(x, y), qRgb(128, 128, 128)) << x << "," << y;
}

TEST(MivoImgView, PaintDrawsThePictureSelectionDimmingAndLabels) {
  MivoImgView view;
  view.resize(300, 200);
  const QColor picture(200, 100, 50);
  view.SetImage(Filled(100, 100, picture));
  view.SelectRect({20, 20, 40, 30});
  ViewCounts c;
  Count(view, c);
  const QImage out = Render(view);
  EXPECT_EQ(c.paint, 1);
  const sRect vr = view.ToViewRect(view.Selection());
  ASSERT_EQ(vr, (sRect{120, 70, 40, 30}));
  // The outline is the selection's outermost ring of pixels, white.
  for (auto [x, y] : {std::pair{120, 70}, std::pair{159, 99}, std::pair{140, 99}, std::pair{120, 85}})
    EXPECT_EQ(out.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
  EXPECT_EQ(out.pixel(121, 71), picture.rgb());
  EXPECT_EQ(out.pixel(158, 98), picture.rgb());
  // Outside the selection, within the picture: half black.
  const QRgb dimmed = out.pixel(190, 140);
  EXPECT_NEAR(qRed(dimmed), 100, 2);
  EXPECT_NEAR(qGreen(dimmed), 50, 2);
  EXPECT_NEAR(qBlue(dimmed), 25, 2);
  EXPECT_EQ(out.pixel(195, 145), dimmed);
  // Outside the picture: the background, never dimmed.
  EXPECT_EQ(out.pixel(5, 5), qRgb(128, 128, 128));
  EXPECT_EQ(out.pixel(299, 199), qRgb(128, 128, 128));

  // The width, centred on the top edge with its bottom on it.
  const QRect width = BrightBox(out, QRect(100, 40, 100, 30));
  ASSERT_FALSE(width.isEmpty());
  EXPECT_NEAR(width.center().x(), 140, 2);
  EXPECT_GE(width.bottom(), 64);
  EXPECT_LE(width.bottom(), 69);
  // The height, right-aligned 5 points left of the left edge, centred on the height.
  const QRect height = BrightBox(out, QRect(60, 70, 60, 30));
  ASSERT_FALSE(height.isEmpty());
  EXPECT_GE(height.right(), 110);
  EXPECT_LE(height.right(), 115);
  EXPECT_NEAR(height.center().y(), 85, 3);
}

TEST(MivoImgView, TransparentPartsOfThePictureShowTheBackground) {
  MivoImgView view;
  view.resize(200, 100);
  QImage picture = Filled(100, 60, Qt::transparent);
  for (int x = 0; x < 50; ++x)
    for (int y = 0; y < 60; ++y) picture.setPixel(x, y, qRgb(0, 0, 255));
  view.SetImage(picture);
  // With and without the pre-scaled copy (a scale beyond 2 device pixels makes none).
  for (const double scale : {1.0, 2.5}) {
    view.SetResizeScale(scale);
    const QImage out = Render(view);
    const sRect area = view.ToViewRect({0, 0, 100, 60});
    EXPECT_EQ(out.pixel(int(area.x + area.w * 3 / 4), int(area.y + area.h / 2)), qRgb(128, 128, 128)) << scale;
    EXPECT_EQ(out.pixel(int(area.x + area.w / 4), 50), qRgb(0, 0, 255)) << scale;
  }
}

TEST(MivoImgView, GuidesDrawOnlyTheirLinesAndLabels) {
  MivoImgView view;
  view.resize(300, 200);
  view.SetImage(Filled(100, 100, QColor(20, 20, 20)));
  view.SetGuideX(-1);
  view.SetGuideY(5);
  QImage out = Render(view);
  const QRgb guide = qRgb(221, 221, 221);
  const int lineY = int(view.ToViewRect({0, 5, 0, 0}).y);
  ASSERT_EQ(lineY, 55);
  for (int x : {0, 120, 150, 299}) EXPECT_EQ(out.pixel(x, lineY), guide) << x;
  // No vertical line anywhere: a row away from the label has no guide colour.
  for (int x = 0; x < 300; ++x) ASSERT_NE(out.pixel(x, 150), guide) << x;
  // The label sits on a dark badge over the background, left of the view, above the line.
  EXPECT_LT(qRed(out.pixel(5, 45)), 110);
  EXPECT_FALSE(BrightBox(out, QRect(0, 30, 60, 25)).isEmpty());

  // A guide on the selection's right edge: one point left of its mapped place.
  view.SelectRect({20, 20, 40, 30});
  view.SetGuideX(60);
  view.SetGuideY(-1);
  out = Render(view);
  const int mapped = int(view.ToViewRect({60, 0, 0, 0}).x);
  EXPECT_EQ(out.pixel(mapped - 1, 190), guide);
  EXPECT_EQ(out.pixel(mapped, 190), qRgb(128, 128, 128));
  for (int y = 0; y < 200; ++y) ASSERT_NE(out.pixel(30, y), guide) << y;
}

TEST(MivoImgView, DrawTextWithAnEmptyTextDrawsNothing) {
  MivoImgView view;
  QImage img = Filled(80, 40, Qt::white);
  QPainter p(&img);
  p.setPen(Qt::black);
  view.DrawText(&p, QString(), 20, 10, 0, 1, true);
  view.DrawText(nullptr, QStringLiteral("12"), 20, 10, 0, 1, true);
  EXPECT_EQ(img, Filled(80, 40, Qt::white));
  view.DrawText(&p, QStringLiteral("12"), 20, 10, 0, 1, true);
  p.end();
  // The badge reaches 8 points left of the text and 7 above its top.
  EXPECT_LT(qRed(img.pixel(14, 5)), 255);
  EXPECT_EQ(img.pixel(10, 1), qRgb(255, 255, 255));
}

TEST(MivoImgView, SelectionAndDisplayImagesCopyTheirParts) {
  PaintTestView view;
  view.resize(400, 300);
  const QImage picture = Gradient(1000, 800);
  view.SetImage(picture);
  EXPECT_TRUE(view.SelectionImage().isNull());
  view.SelectRect({10, 20, 30, 40});
  const QImage sel = view.SelectionImage();
  EXPECT_EQ(sel.size(), QSize(30, 40));
  EXPECT_EQ(sel.pixel(0, 0), picture.pixel(10, 20));
  EXPECT_EQ(sel.pixel(29, 39), picture.pixel(39, 59));
  // A selection reaching past the picture keeps white there.
  view.SelectRect({990, 790, 20, 20});
  EXPECT_EQ(view.SelectionImage().pixel(15, 15), qRgb(255, 255, 255));

  view.SetScrollXY(300, 0);
  const QImage shown = view.DisplayImage();
  EXPECT_EQ(shown.size(), QSize(400, 300));
  EXPECT_EQ(shown.pixel(0, 0), picture.pixel(600, 250));
  EXPECT_EQ(shown.pixel(399, 299), picture.pixel(999, 549));

  MivoImgView empty;
  EXPECT_TRUE(empty.DisplayImage().isNull());

  // A see-through picture's part keeps its format and exact values (what Copy puts on the
  // clipboard); past its edge the part is clear, not white.
  QImage seeThrough(40, 30, QImage::Format_ARGB32);
  for (int y = 0; y < seeThrough.height(); ++y)
    for (int x = 0; x < seeThrough.width(); ++x) seeThrough.setPixel(x, y, qRgba(30 + x, 60 + y, 220, 8 + 4 * x));
  PaintTestView clear;
  clear.resize(400, 300);
  clear.SetImage(seeThrough);
  clear.SelectRect({5, 6, 20, 10});
  const QImage part = clear.SelectionImage();
  EXPECT_EQ(part.format(), QImage::Format_ARGB32);
  EXPECT_EQ(part, seeThrough.copy(5, 6, 20, 10));
  clear.SelectRect({30, 20, 20, 20});
  const QImage edge = clear.SelectionImage();
  EXPECT_EQ(qAlpha(edge.pixel(15, 15)), 0);
  EXPECT_EQ(edge.pixel(0, 0), seeThrough.pixel(30, 20));
}

// A stand-in is painted over the picture's place at the picture's geometry; the first read of
// pixels takes the picture itself, and nothing moves.
TEST(MivoImgView, AStandInPaintsInThePicturesPlaceUntilItsPixelsAreRead) {
  const QColor standIn(200, 100, 50);
  const QImage picture = Gradient(400, 200);
  struct Case {
    const char* name;
    std::function<QImage(MivoImgView&)> read;
    sRect selection;
    QSize size;
    QPoint last;  // the picture's pixel at the read part's bottom right
  };
  const Case cases[] = {
      {"copy", [](MivoImgView& v) { return v.CopiedImage(); }, {}, {400, 200}, {399, 199}},
      {"selection", [](MivoImgView& v) { return v.SelectionImage(); }, {10, 20, 30, 20}, {30, 20}, {39, 39}},
      {"visible part", [](MivoImgView& v) { return v.DisplayImage(); }, {}, {400, 200}, {399, 199}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MivoImgView view;
    view.resize(300, 200);
    int taken = 0;
    view.SetPreview(Filled(100, 50, standIn), 400, 200, [&] {
      ++taken;
      return picture;
    });
    view.SetScalAuto(1.0);
    EXPECT_DOUBLE_EQ(view.ResizeScale(), 0.75);
    EXPECT_TRUE(view.Image().isNull());
    const QImage out = Render(view);
    // Stretched over the picture's place (300 x 150, centred), the background around it.
    EXPECT_EQ(out.pixel(150, 100), standIn.rgb());
    EXPECT_EQ(out.pixel(2, 27), standIn.rgb());
    EXPECT_EQ(out.pixel(150, 10), qRgb(128, 128, 128));
    view.SelectRect(c.selection);
    EXPECT_EQ(taken, 0);

    const QImage read = c.read(view);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(read.size(), c.size);
    EXPECT_EQ(read.pixel(read.width() - 1, read.height() - 1), picture.pixel(c.last));
    EXPECT_TRUE(view.Preview().isNull());
    EXPECT_EQ(view.Image().cacheKey(), picture.cacheKey());
    EXPECT_DOUBLE_EQ(view.ResizeScale(), 0.75);
    EXPECT_EQ(view.Selection(), c.selection);
  }
}

TEST(MivoImgView, ResizedImageFollowsScaleButtonsAndDeviceScale) {
  ScopedFakeInput input;
  PaintTestView view;
  view.sf = 1.0;
  view.resize(200, 100);
  TestSupport::LoggedRows log;
  view.SetImage(Filled(300, 200, Qt::red));
  EXPECT_EQ(view.ResizedImageSize(), QSize(300, 200));
  EXPECT_EQ(log.Take(), QStringList{"MivoImgView|Resized"});
  view.SetResizeScale(0.5);
  EXPECT_FALSE(view.HasResizedImage());
  input->Press();
  Render(view);
  EXPECT_FALSE(view.HasResizedImage());
  input->Release();
  Render(view);
  EXPECT_EQ(view.ResizedImageSize(), QSize(150, 100));
  // The window moved to a screen of another scale: the next paint makes a new copy.
  view.sf = 2.0;
  const QImage out = Render(view, 2.0);
  EXPECT_EQ(view.ResizedImageSize(), QSize(300, 200));
  // 150 x 100 points centred in 200 x 100: columns 25 .. 174.
  EXPECT_EQ(out.pixel(2 * 25, 100), qRgb(255, 0, 0));
  EXPECT_EQ(out.pixel(2 * 175, 100), qRgb(128, 128, 128));
  view.SetResizeScale(2.5);
  Render(view, 2.0);
  EXPECT_FALSE(view.HasResizedImage());
}

// A read-only picture over untouched anonymous memory: large without using memory.
class HugePicture {
 public:
  HugePicture(int w, int h) : bytes_(size_t(w) * size_t(h) * 4) {
    data_ = mmap(nullptr, bytes_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (data_ != MAP_FAILED)
      image = QImage(static_cast<const uchar*>(data_), w, h, w * 4, QImage::Format_ARGB32_Premultiplied);
  }
  ~HugePicture() {
    image = QImage();
    if (data_ != MAP_FAILED) munmap(data_, bytes_);
  }
  QImage image;

 private:
  size_t bytes_;
  void* data_;
};

TEST(MivoImgView, CopyRefusedForItsSizeIsNotAskedAgainAtEveryPaint) {
  HugePicture huge(8200, 8200);
  ASSERT_FALSE(huge.image.isNull());
  PaintTestView view;
  view.sf = 2.0;
  view.resize(100, 100);
  TestSupport::LoggedRows log;
  TestSupport::SyslogCapture syslog;
  view.SetImage(huge.image);
  for (int i = 0; i < 3; ++i) Render(view, 2.0);
  EXPECT_FALSE(view.HasResizedImage());
  EXPECT_EQ(syslog.Lines(), QStringList{"[err] sender=MivoImgView,msg=イメージの作成に失敗しました。W=16400,h=16400: "
                                "Exception:ErrMng.OrvelException;Cant create new picture: Width=16400,Height=16400,Depth=32"});
  EXPECT_EQ(log.Take().filter(QStringLiteral("!MivoImgView|")).size(), 1);
  // Setting the picture again asks again.
  view.SetImage(huge.image);
  EXPECT_EQ(syslog.Lines().size(), 2);
  view.SetImage(QImage());
}

// The colour conversions seen: the largest on the main thread, and how many ran elsewhere.
std::atomic<qint64> largestOnMain{0};
std::atomic<int> elsewhere{0};

void SeeConversion(qint64 pixels) {
  if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
    ++elsewhere;
    return;
  }
  qint64 seen = largestOnMain.load();
  while (pixels > seen && !largestOnMain.compare_exchange_weak(seen, pixels)) {
  }
}

bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 && std::abs(qBlue(a) - qBlue(b)) <= 2;
}

TEST(MivoImgView, AProfiledPictureIsConvertedOnAWorkerAndThePaintConvertsNoMoreThanItDraws) {
  ScopedFakeInput input;
  PaintTestView view;
  view.sf = 1.0;
  view.resize(200, 100);
  const QRgb stored = qRgb(200, 40, 10);
  const QColorSpace p3(QColorSpace::DisplayP3);
  const QRgb shown = p3.transformationToColorSpace(QColorSpace::SRgb).map(stored);
  ASSERT_FALSE(Near(shown, stored));
  // What the paint converts itself is bounded by the view, a pixel more on each side.
  const qint64 mostOnMain = qint64(view.width() + 2) * (view.height() + 2);
  DisplayColours::SetConversionWatch(SeeConversion);
  const struct {
    const char* name;
    QSize picture;
    double scale;
    bool copy;
  } cases[] = {
      {"small picture at 100 %", {300, 200}, 1.0, true},
      {"large picture fitted", {3000, 2000}, 0.06, true},
      {"large picture at 100 %", {3000, 2000}, 1.0, true},
      {"zoomed in", {300, 200}, 4.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QImage picture = Filled(c.picture.width(), c.picture.height(), QColor(stored));
    picture.setColorSpace(p3);
    view.SetImage(picture, true);
    view.SetResizeScale(c.scale);
    largestOnMain = 0;
    elsewhere = 0;
    // Before the copy is in, the paint shows the right colours from what it converts itself.
    const QImage before = Render(view);
    EXPECT_TRUE(Near(before.pixel(100, 50), shown));
    EXPECT_LE(largestOnMain.load(), mostOnMain);
    EXPECT_GT(largestOnMain.load(), 0);
    if (!c.copy) {
      EXPECT_FALSE(view.HasResizedImage());
      continue;
    }
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return view.HasResizedImage(); }));
    EXPECT_GE(elsewhere.load(), 1);
    largestOnMain = 0;
    const QImage after = Render(view);
    EXPECT_EQ(largestOnMain.load(), 0);
    EXPECT_TRUE(Near(after.pixel(100, 50), shown));
    // The pixels the view hands out stay the picture's own.
    EXPECT_EQ(view.Image().pixel(0, 0), stored);
  }
  DisplayColours::SetConversionWatch(nullptr);
  view.SetImage(QImage());
}

// A 16-bit PNG of linear light (gamma 1.0) is shown with its gamma applied before its values are
// brought down to 8 bits: a ramp through its darks shows no step above 2 levels, whether the
// view shows it whole, fitted into a smaller copy, or paints it before that copy is in.
TEST(MivoImgView, ASixteenBitLinearPictureShowsItsDarksWithoutSteps) {
  ScopedFakeInput input;
  TestSupport::ScopedTempDir folder;
  const struct {
    const char* name;
    double scale;
  } cases[] = {
      {"whole", 1.0},
      {"fitted", 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Linear values 0 .. 8160 of 65535 along each row as shown (about 0 .. 100 of 255 in sRGB),
    // whatever the scale: 32 a shown pixel, under a fifth of a level once shown.
    const int width = int(256 / c.scale);
    QImage ramp(width, 40, QImage::Format_RGBA64);
    for (int y = 0; y < ramp.height(); ++y)
      for (int x = 0; x < ramp.width(); ++x) {
        const quint16 v = quint16(x * 32 * c.scale);
        ramp.setPixelColor(x, y, QColor::fromRgba64(v, v, v, 65535));
      }
    const std::filesystem::path file = folder.Path() / (std::string(c.name) + ".png");
    {
      QFile out(QFile::decodeName(file.c_str()));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(MadePictures::Rgb16Png(ramp, std::nullopt, false, 1.0));
    }
    const QImage picture = OSLib::OpenAsPictureWithAlpha(file);
    ASSERT_EQ(picture.depth(), 64);
    ASSERT_NEAR(picture.colorSpace().gamma(), 1.0, 0.01);
    PaintTestView view;
    view.sf = 1.0;
    view.resize(256, 40 * c.scale);
    view.SetImage(picture, true);
    view.SetResizeScale(c.scale);
    const auto largestStep = [&](const QImage& shown) {
      const int y = shown.height() / 2;
      int largest = 0;
      for (int x = 1; x < shown.width(); ++x)
        largest = std::max(largest, std::abs(qGreen(shown.pixel(x, y)) - qGreen(shown.pixel(x - 1, y))));
      return largest;
    };
    const QImage before = Render(view);
    EXPECT_GT(qGreen(before.pixel(before.width() - 1, before.height() / 2)), 90);
    EXPECT_LE(largestStep(before), 2);
    if (c.scale != 1.0) {
      ASSERT_TRUE(TestSupport::PumpUntil([&] { return view.HasResizedImage(); }));
      EXPECT_LE(largestStep(Render(view)), 2);
    }
    view.SetImage(QImage());
  }
}

}  // namespace
