/*
 * Measures, hit-tests and paints single file cells, mostly by drawing one into an image and
 * sampling its pixels. The fixture applies a theme in which icon, photo, outline, text and name
 * backdrop have distinct colours, so a sampled colour tells which layer lies on top. Tests build
 * settings, ask the geometry functions for the picture and name areas, and place their sample
 * points relative to those. The icon source and the screen scale are shared static state, which
 * the fixture's destructor and the scale test put back.
 */
#include "panels/OrvelFileViewCell.h"

#include "ThemeFixture.h"
#include "fileops/WinFileNameEdit.h"
#include "files/OrvelFile.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/MacSysInfoMng.h"
#include "panels/PanelsRegistration.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using Coordinates::sRect;
using OrvelFileView::ImgPosition;

namespace {

// The first four repeat the theme values written in Apply, so the two places must change together:
// &c112233 there is kText (0x11, 0x22, 0x33) here.
const QColor kSelect(0, 0, 255);
const QColor kLine(0, 255, 0);
const QColor kText(0x11, 0x22, 0x33);
const QColor kFill(255, 255, 0);
const QColor kIcon(255, 0, 0);
const QColor kPhoto(0, 128, 0);

// New settings start with the cached screen scale; it is overwritten here so that expected pixels
// do not depend on the display. An imgSize of 0 selects the largest picture that fits, 106 for a
// 120 x 150 cell.
OrvelFileViewSettings CellSettings(int64_t w, int64_t h, int64_t imgSize, double scale = 1.0) {
  OrvelFileViewSettings settings(w, h, imgSize);
  settings.Scale = scale;
  return settings;
}

// Takes image pixels, which equal cell points only at scale 1. At another scale the caller
// multiplies first, as in (area.x + 37) * 1.5.
QColor CellPixel(const QImage& picture, int64_t x, int64_t y) {
  return picture.pixelColor(static_cast<int>(x), static_cast<int>(y));
}

// A theme with the cell style's colours and text size 11, the panels registered, and every
// icon a red square.
class FileCellTest : public ::testing::Test {
 protected:
  // All members are built before this body runs, so the panel services are already registered when
  // the theme is applied.
  FileCellTest() {
    EXPECT_TRUE(Apply(QStringLiteral("cells"), {}));
    OrvelFile::SetIconSource([](const fs::path&, const QSize& size) { return ThemeTest::Flat(size.width(), size.height(), kIcon); });
    ThemeTest::WritePng(temp_.Path() / "photo.png", 300, 300, kPhoto);
    fs::create_directory(temp_.Path() / "folder");
  }
  // The icon source is static and would otherwise stay in force for tests that run after this
  // fixture is gone.
  ~FileCellTest() override { OrvelFile::SetIconSource(nullptr); }

  bool Apply(const QString& theme, const QStringList& extra) {
    QStringList lines = {"app.folderView.panel.*textSize=[11]", "app.folderView.panel.*selectColor=[&c0000FF]",
                         "app.folderView.panel.*lineColor=[&c00FF00]", "app.folderView.panel.*textColor=[&c112233]",
                         "app.folderView.panel.*fillColor=[&cFFFF00]"};
    return themes_.Apply(theme, lines << extra);
  }

  // A loadable frame template in the theme: grey frame colours (transparentBorder: a clear
  // 8-pixel ring) and a picture window inside a 16-pixel ring.
  void UseTemplate(bool transparentBorder) {
    // A theme of its own: the cell styles are kept for the run and know themes by name.
    const fs::path folder = themes_.Folder("framed") / "tmpl";
    ThemeTest::WriteText(folder / "template.ppref",
                         ThemeTest::Document("Class:ImageTemplate",
                                             {"ImgFrameMask=[m.png]", "ImgFrameRGB=[c.png]", "ImgPictureMask=[p.png]"}));
    // With a clear border only the inner 48 x 48 square ends up grey. Otherwise the image is grey
    // throughout and the fill below changes nothing.
    QImage rgb = ThemeTest::Flat(64, 64, transparentBorder ? QColor(Qt::transparent) : QColor(Qt::gray));
    // Black marks the window and white the ring around it: 64 - 2 x 16 leaves a window of 32 x 32.
    QImage window = ThemeTest::Flat(64, 64, Qt::white);
    {
      // The block's end closes both painters before their images are written to disk.
      QPainter g(&rgb);
      g.fillRect(8, 8, 48, 48, Qt::gray);
      QPainter w(&window);
      w.fillRect(16, 16, 32, 32, Qt::black);
    }
    ThemeTest::WritePng(folder / "c.png", rgb);
    ThemeTest::WritePng(folder / "m.png", 64, 64, Qt::black);
    ThemeTest::WritePng(folder / "p.png", window);
    // A failing ASSERT returns from this helper only; the calling test still goes on.
    ASSERT_TRUE(Apply(QStringLiteral("framed"), {"app.folderView.panel.*iconTemplate=[tmpl]"}));
  }

  std::shared_ptr<OrvelFile> Item(const char* name) { return MakeFile<OrvelFile>(temp_.Path() / name); }

  static double TextHeight(bool isPickup = false) { return QFontMetricsF(OrvelFileView::StyleTextFont(isPickup)).height(); }
  // The picture's place depends on the height of the name, so that height is measured with the
  // style's own font instead of being a fixed number.
  static sRect PictureArea(const OrvelFileViewSettings& s) { return OrvelFileView::GetImgAria(s, TextHeight(s.isPickup)); }

  // Members are destroyed in reverse order: the services go first, and the cache directory
  // outlasts the themes and files used with it.
  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  ThemeTest::Themes themes_;
  TestSupport::ScopedTempDir temp_;
  const ServiceScope panels_ = PanelsRegistration::InstallServices();
};

TEST(FileCellGeometry, PictureAndNameAreas) {
  const struct {
    int64_t w, h, s;
    ImgPosition position;
    sRect picture;
    sRect name;  // for a name 500 wide: the widest the cell allows
  } cases[] = {
      {120, 150, 106, ImgPosition::Above, {7, 14, 106, 106}, {7, 123, 105, 13}},
      {154, 54, 48, ImgPosition::Left, {5, 3, 48, 48}, {65, 19, 74, 15}},
  };
  // Text height and name width are passed in as numbers, so no font is measured. In the first case
  // the name starts 3 points below the picture, at 14 + 106 + 3 = 123; in the second it is centred
  // in the height, (54 - 15) / 2 truncated to 19.
  for (const auto& c : cases) {
    const OrvelFileViewSettings s = CellSettings(c.w, c.h, c.s);
    EXPECT_EQ(OrvelFileView::GetImgPosition(s), c.position);
    EXPECT_EQ(OrvelFileView::GetImgAria(s, 13), c.picture) << c.s;
    EXPECT_EQ(OrvelFileView::GetTextAria(s, 13, 500), c.name) << c.s;
  }
  // A short name keeps its own width, centred under the picture or right of it.
  EXPECT_EQ(OrvelFileView::GetTextAria(CellSettings(120, 150, 106), 13, 40.7), (sRect{40, 123, 40, 13}));
  // Widths lose their fraction: 40.7 becomes 40, which centres the name above at (120 - 40) / 2 =
  // 40. Beside a picture the left edge is 65 for the long name and the short one alike.
  EXPECT_EQ(OrvelFileView::GetTextAria(CellSettings(154, 54, 48), 13, 40.7), (sRect{65, 19, 40, 15}));
}

TEST_F(FileCellTest, SettingsAndMinimumSizesFollowTheStyle) {
  EXPECT_EQ(CellSettings(120, 150, 0).ImgSize(), 106);
  OrvelFileViewSettings set = CellSettings(120, 150, 64);
  EXPECT_EQ(set.ImgSize(), 64);
  // Setting 0 returns to the largest size. The minimum sizes below add 14 to the picture's width
  // and 24 to its height, so 120 - 14 = 106 is the tighter limit against 150 - 24 = 126.
  set.SetImgSize(0);
  EXPECT_EQ(set.ImgSize(), 106);
  EXPECT_EQ(OrvelFileView::MaxImgSize(set), 106);

  // The layout changes between picture sizes 48 and 49. The cell is only 10 x 10, which shows that
  // position and minimum sizes follow the picture size and not the current cell.
  const OrvelFileViewSettings left = CellSettings(10, 10, 48);
  EXPECT_EQ(OrvelFileView::GetImgPosition(left), ImgPosition::Left);
  EXPECT_EQ(OrvelFileView::MinWidth(left), 154);
  EXPECT_EQ(OrvelFileView::MinHeight(left), 54);
  const OrvelFileViewSettings above = CellSettings(10, 10, 49);
  EXPECT_EQ(OrvelFileView::GetImgPosition(above), ImgPosition::Above);
  EXPECT_EQ(OrvelFileView::MinWidth(above), 63);
  EXPECT_EQ(OrvelFileView::MinHeight(above), 73);
}

TEST_F(FileCellTest, SettingsMadeOnAWorkerReadTheCachedScale) {
  OrvelFileViewSettings::SetScreenScaleForTesting(2.0);
  double scale = 0;
  int64_t imgSize = 0;
  // The worker has to see the 2.0 set above and not the screen's own 1.0. The picture size stays
  // 106 because it is in points, and join() makes both results readable here.
  std::thread worker([&] {
    const OrvelFileViewSettings s(120, 150, 0);
    scale = s.Scale;
    imgSize = s.ImgSize();
  });
  worker.join();
  EXPECT_EQ(scale, 2.0);
  EXPECT_EQ(imgSize, 106);
  // The cached scale is static, so without this refresh later settings would still start at 2.0.
  OrvelFileViewSettings::RefreshScreenScale();
  EXPECT_EQ(OrvelFileViewSettings(1, 1, 0).Scale, 1.0);  // the offscreen screen
}

TEST_F(FileCellTest, HitTestsUseTheWidthOf25Spaces) {
  const OrvelFileViewSettings s = CellSettings(300, 150, 106);
  // The hit tests receive no item and cannot know the real name, so its area is worked out for a
  // fixed width. This font repeats the theme's text size of 11 to arrive at the same rectangle.
  QFont font = QGuiApplication::font();
  font.setPixelSize(11);
  const QFontMetricsF metrics(font);
  const sRect name = OrvelFileView::GetTextAria(s, metrics.height(), metrics.horizontalAdvance(QString(25, QLatin1Char(' '))));
  const sRect picture = OrvelFileView::GetImgAria(s, metrics.height());
  ASSERT_GT(name.w, 40);  // wider than a short name such as "a.png"
  const struct {
    int64_t x, y;
    bool nameEdit, selectable;
  } points[] = {
      {name.x + name.w - 1, name.y + 1, true, true},  // right of a short centred name
      {name.x, name.y, true, true},                   // edges are inside
      {name.x + name.w, name.y + name.h, true, true},
      {name.x - 1, name.y, false, false},
      {picture.x, picture.y, false, true},
      {picture.x + picture.w, picture.y + picture.h, false, true},
      {picture.x - 1, picture.y + 50, false, false},  // the margin beside the picture
      {2, picture.y + 50, false, false},
  };
  for (const auto& p : points) {
    EXPECT_EQ(OrvelFileView::IsPointNameEdit(s, p.x, p.y), p.nameEdit) << p.x << "," << p.y;
    EXPECT_EQ(OrvelFileView::IsPointSelectable(s, p.x, p.y), p.selectable) << p.x << "," << p.y;
  }
}

TEST(FileCellPainting, PictureContainFitsAndCentres) {
  QImage canvas = ThemeTest::Flat(100, 100, Qt::transparent);
  QPainter g(&canvas);
  // Set beforehand so that the check after the call shows the painter's hint was left as it was.
  g.setRenderHint(QPainter::Antialiasing, true);
  OrvelFileView::PaintPictureContain(g, ThemeTest::Flat(10, 20, Qt::red), {0, 0, 100, 100});
  EXPECT_TRUE(g.testRenderHint(QPainter::Antialiasing));
  g.end();
  // The 10 x 20 picture grows by the smaller of 100 / 10 and 100 / 20, so by 5, to 50 x 100.
  // Centred, it covers columns 25 to 74, and columns 24 and 75 stay clear.
  EXPECT_EQ(canvas.pixelColor(25, 0), QColor(Qt::red));
  EXPECT_EQ(canvas.pixelColor(74, 99), QColor(Qt::red));
  EXPECT_EQ(canvas.pixelColor(24, 50).alpha(), 0);
  EXPECT_EQ(canvas.pixelColor(75, 50).alpha(), 0);
}

TEST_F(FileCellTest, CellPicturesAtTheScale) {
  const struct {
    double scale;
    int64_t w, h;
    QSize pixels;
    int dpi;
  } cases[] = {{2.0, 100, 120, {200, 240}, 144}, {1.5, 75, 75, {112, 112}, 108}};
  // Pixel sizes are truncated: 75 x 1.5 = 112.5 gives 112. The stored resolution is 72 dots per
  // inch times the scale, 108 for 1.5, and the factor 0.0254 turns dots per metre into dots per
  // inch.
  for (const auto& c : cases) {
    const QImage cell = OrvelFileView::GetImgView(CellSettings(c.w, c.h, 0, c.scale), Item("photo.png"), false);
    ASSERT_FALSE(cell.isNull());
    EXPECT_EQ(cell.size(), c.pixels);
    EXPECT_EQ(std::lround(cell.dotsPerMeterX() * 0.0254), c.dpi);
    EXPECT_EQ(std::lround(cell.dotsPerMeterY() * 0.0254), c.dpi);
    EXPECT_EQ(cell.devicePixelRatio(), c.scale);
  }
  EXPECT_TRUE(OrvelFileView::GetImgView(CellSettings(100, 120, 0), nullptr, false).isNull());
  // 100 x 0.009 = 0.9 truncates to a width of 0 pixels, which gives a null image.
  EXPECT_TRUE(OrvelFileView::GetImgView(CellSettings(100, 120, 0, 0.009), Item("photo.png"), false).isNull());
}

TEST_F(FileCellTest, OutlinesNameBackdropAndPreview) {
  const OrvelFileViewSettings s = CellSettings(120, 150, 0);
  const sRect area = PictureArea(s);
  auto item = Item("photo.png");

  // Unselected, nothing loaded: the icon, the line colour, the fill colour behind the name;
  // no preview made.
  QImage cell = OrvelFileView::GetImgView(s, item, false);
  // Halfway down the left edge lies the outline, away from the corners; offset 53 is the middle of
  // the 106-point picture.
  EXPECT_EQ(CellPixel(cell, area.x, area.y + 50), kLine);
  EXPECT_EQ(CellPixel(cell, area.x + 53, area.y + 53), kIcon);
  EXPECT_FALSE(item->IsPreviewLoaded());
  const QFontMetricsF metrics(OrvelFileView::StyleTextFont(false));
  const sRect name = OrvelFileView::GetTextAria(s, metrics.height(), metrics.horizontalAdvance(QStringLiteral("photo.png")));
  // Three points left of the name no letter can cover the backdrop.
  EXPECT_EQ(CellPixel(cell, name.x - 3, name.y + name.h / 2), kFill);
  // The name itself is written, dark on the fill colour.
  const auto inked = [&](const QImage& picture, auto isInk) {
    // Letter shapes depend on the installed font, so one matching pixel anywhere in the name area
    // is enough.
    for (int64_t y = name.y; y < name.y + name.h; ++y)
      for (int64_t x = name.x; x < name.x + name.w; ++x)
        if (isInk(CellPixel(picture, x, y))) return true;
    return false;
  };
  EXPECT_TRUE(inked(cell, [](const QColor& c) { return c.red() < 128; }));

  // Made on the spot.
  cell = OrvelFileView::GetImgView(s, item, true);
  EXPECT_EQ(CellPixel(cell, area.x + 53, area.y + 53), kPhoto);

  item->SetSelect(true);
  cell = OrvelFileView::GetImgView(s, item, false);
  EXPECT_EQ(CellPixel(cell, area.x, area.y + 50), kSelect);
  // Selection swaps the name's colours: the text colour fills the backdrop and the letters turn
  // light, so ink is now a red value above 128 against a backdrop of 0x11.
  EXPECT_EQ(CellPixel(cell, name.x - 3, name.y + name.h / 2), kText);
  EXPECT_TRUE(inked(cell, [](const QColor& c) { return c.red() > 128; }));
}

TEST_F(FileCellTest, FramedCells) {
  UseTemplate(true);
  const OrvelFileViewSettings s = CellSettings(120, 150, 0);
  const sRect area = PictureArea(s);
  auto item = Item("photo.png");
  QImage cell = OrvelFileView::GetImgView(s, item, false);
  // No outline, and the frame's clear ring shows what lies beneath.
  EXPECT_EQ(CellPixel(cell, area.x, area.y + 50).alpha(), 0);
  EXPECT_EQ(CellPixel(cell, area.x + 3, area.y + 50).alpha(), 0);
  // The 64-pixel template spread over 106 points puts the clear ring at 0 to 13.25 and the grey
  // frame at 13.25 to 26.5, so offset 3 is clear and offset 20 is grey.
  EXPECT_EQ(CellPixel(cell, area.x + 20, area.y + 50), QColor(Qt::gray));  // the frame itself

  item->SetSelect(true);
  cell = OrvelFileView::GetImgView(s, item, false);
  // A frame drops the ordinary outline, yet a selected cell still has to show its edge in the
  // select colour.
  EXPECT_EQ(CellPixel(cell, area.x, area.y + 50), kSelect);
}

TEST_F(FileCellTest, FolderWithoutPreviewShowsItsIconAtHalfSize) {
  const OrvelFileViewSettings s = CellSettings(120, 150, 0);  // 106-point picture: a 53-point icon
  const sRect area = PictureArea(s);
  // Both passes must look alike: asking for a preview at once changes nothing for a folder that
  // has none. Each pass uses a new item, so nothing carries over.
  for (bool loadNow : {false, true}) {
    const QImage cell = OrvelFileView::GetImgView(s, Item("folder"), loadNow);
    // Centred from 26.5 to 79.5 (an icon picture may hold its icon a little smaller).
    for (int64_t x : {30, 53, 76}) EXPECT_EQ(CellPixel(cell, area.x + x, area.y + 53), kIcon) << loadNow << " " << x;
    for (int64_t x : {25, 81}) EXPECT_EQ(CellPixel(cell, area.x + x, area.y + 53).alpha(), 0) << loadNow << " " << x;
    EXPECT_EQ(CellPixel(cell, area.x + 53, area.y + 25).alpha(), 0) << loadNow;
  }
}

TEST_F(FileCellTest, HeldPreviewOfTheTruncatedSizeIsDrawn) {
  auto item = Item("photo.png");
  // Puts a 112-pixel preview into the item first. The paint below runs without loading, so the
  // photo's colour can only come from this held picture.
  ASSERT_FALSE(item->Preview(112, false, false).isNull());
  const OrvelFileViewSettings s = CellSettings(120, 150, 75, 1.5);  // 75 x 1.5 = 112.5 pixels
  const sRect area = PictureArea(s);
  const QImage cell = OrvelFileView::GetImgView(s, item, false);
  EXPECT_EQ(CellPixel(cell, static_cast<int64_t>((area.x + 37) * 1.5), static_cast<int64_t>((area.y + 37) * 1.5)), kPhoto);
}

// Nothing a paint learns about a file outlives it: a held preview is not drawn once its file
// has gone.
TEST_F(FileCellTest, AFileGoneSinceTheLastPaintIsDrawnMissing) {
  const OrvelFileViewSettings s = CellSettings(120, 150, 0);
  const sRect area = PictureArea(s);
  auto item = Item("photo.png");
  ASSERT_FALSE(item->Preview(106, false, false).isNull());
  // The first paint shows that the held preview is in use while the file exists, so the change
  // after the removal is due to the missing file alone.
  EXPECT_EQ(CellPixel(OrvelFileView::GetImgView(s, item, false), area.x + 53, area.y + 53), kPhoto);

  fs::remove(temp_.Path() / "photo.png");
  const QImage cell = OrvelFileView::GetImgView(s, item, false);
  // The missing-file picture at half size: neither the preview nor the file's icon.
  const QColor centre = CellPixel(cell, area.x + 53, area.y + 53);
  EXPECT_NE(centre, kPhoto);
  EXPECT_NE(centre, kIcon);
  EXPECT_GT(centre.alpha(), 0);
}

TEST_F(FileCellTest, LabelChip) {
  const fs::path photo = temp_.Path() / "photo.png";
  BasicFileInfo::FInfo_SetFileLabel(photo, 3);
  // Labels need extended attributes, which some file systems lack, so the value is read back
  // before anything relies on it.
  if (BasicFileInfo::FInfo_GetFileLabel(photo) != 3) GTEST_SKIP() << "no extended attributes here";
  const QColor label = MacSysInfoMng::MacSys_GetLabelColorAtIndex(3);
  const OrvelFileViewSettings s = CellSettings(120, 150, 0);
  const sRect area = PictureArea(s);
  QImage cell = OrvelFileView::GetImgView(s, Item("photo.png"), false);
  // Offset (31, 11) is the chip's last pixel: one column or one row further must already show
  // something else.
  EXPECT_EQ(CellPixel(cell, area.x + 31, area.y + 11), label);
  EXPECT_EQ(CellPixel(cell, area.x + 1, area.y + 1), label);
  EXPECT_NE(CellPixel(cell, area.x + 31, area.y + 12), label);
  EXPECT_NE(CellPixel(cell, area.x + 32, area.y + 11), label);

  BasicFileInfo::FInfo_SetFileLabel(photo, 0);
  // A new item is used so that no label remembered by the earlier one can decide the result.
  cell = OrvelFileView::GetImgView(s, Item("photo.png"), false);
  EXPECT_NE(CellPixel(cell, area.x + 31, area.y + 11), label);
}

TEST_F(FileCellTest, PickupNamesStayItalic) {
  QImage canvas = ThemeTest::Flat(200, 200, Qt::white);
  QPainter g(&canvas);
  OrvelFileViewSettings s = CellSettings(120, 150, 0);
  auto item = Item("photo.png");
  // PlotImgView leaves its font set on the painter, which is what makes the style visible here.
  // The plain call comes first to show that the slant comes from isPickup.
  OrvelFileView::PlotImgView(s, g, *item, 0, 0, false);
  EXPECT_FALSE(g.font().italic());
  s.isPickup = true;
  OrvelFileView::PlotImgView(s, g, *item, 0, 0, false);
  EXPECT_TRUE(g.font().italic());
}

TEST_F(FileCellTest, RenameSheetShowsTheRealCell) {
  QWidget parent;
  parent.resize(600, 400);
  parent.show();
  auto* sheet = new WinFileNameEdit(&parent);
  sheet->SetFile(&parent, Item("photo.png"), {});
  const QImage cell = sheet->PreviewImg();
  ASSERT_FALSE(cell.isNull());
  const QSizeF size = cell.deviceIndependentSize();
  // Rebuilds the sheet's settings from the picture itself: its size in points, its pixel ratio as
  // scale, and 0 for the largest picture. The sample point is then multiplied by the scale, and
  // its colour shows that the sheet draws the cell as selected.
  const OrvelFileViewSettings s = CellSettings(static_cast<int64_t>(size.width()), static_cast<int64_t>(size.height()), 0,
                                           cell.devicePixelRatio());
  const sRect area = PictureArea(s);
  EXPECT_EQ(CellPixel(cell, static_cast<int64_t>(area.x * s.Scale), static_cast<int64_t>((area.y + area.h / 2) * s.Scale)), kSelect);
  sheet->reject();
}

}  // namespace
