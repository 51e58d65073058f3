// The exporter settings dialog: its estimate, its preview, the controls' rules and its answers.
#include "export/OrvelGraphicsExporter.h"
#include "export/WinOrvelGraphicsExporterSettimgsWithResizer.h"

#include "core/MPicMng.h"
#include "core/TypeExchanger.h"
#include "messages/MC.h"
#include "picview/MivoImgView.h"
#include "support/LogCapture.h"
#include "widgets/AppResources.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <cmath>
#include <functional>
#include <random>

namespace {

using Dialog = WinOrvelGraphicsExporterSettimgsWithResizer;

// Gradients with a fine pattern, so that the coder's quality shows in the length.
QImage Photo(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x)
      line[x] = qRgb((x * 255 / width) ^ (y & 15), (y * 255 / height) ^ (x & 31), ((x + y) * 7) & 255);
  }
  return image;
}

OrvelGraphicsExporter Exporter(const char* format, int64_t quality = -1, int64_t limit = 0) {
  OrvelGraphicsExporter exporter{QString::fromLatin1(format)};
  exporter.Quality = quality;
  exporter.MaxSizePx = limit;
  exporter.IsLimitMaxSizePx = limit > 0;
  exporter.IsFormatChangableInSettingsDialog = true;
  exporter.IsSizeChangableInSettingsDialog = true;
  return exporter;
}

// The length of picture as exporter writes it, its limit left off.
int64_t EncodedLength(const OrvelGraphicsExporter& exporter, const QImage& picture) {
  OrvelGraphicsExporter unlimited(exporter.SettingsDescription());
  unlimited.IsLimitMaxSizePx = false;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  unlimited.SavePictureTo(buffer, picture);
  return bytes.size();
}

// The 192 x 192 mosaic the dialog should draw from a generator seeded so: per block, left to
// right, top to bottom, a column draw then a row draw, each block taken at multiples of 8.
QImage Mosaic(const QImage& picture, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const int cx = picture.width() / 8;
  const int cy = picture.height() / 8;
  QImage mosaic(192, 192, QImage::Format_ARGB32_Premultiplied);
  for (int r = 0; r < 24; ++r)
    for (int c = 0; c < 24; ++c) {
      const int x = int(uniform(generator) * cx) * 8;
      const int y = int(uniform(generator) * cy) * 8;
      for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < 8; ++dx) mosaic.setPixel(c * 8 + dx, r * 8 + dy, picture.pixel(x + dx, y + dy));
    }
  return mosaic;
}

QColor Mean(const QImage& image, const QRect& area) {
  double r = 0, g = 0, b = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      r += qRed(p);
      g += qGreen(p);
      b += qBlue(p);
    }
  const double n = double(area.width()) * area.height();
  return QColor(int(r / n), int(g / n), int(b / n));
}

QString SizeText(int64_t bytes) {
  return MC::FileSize() + " : " + TypeExchanger::TCast_MakeSizeStr(bytes, QStringLiteral("###"));
}

TEST(ExporterSettingsDialog, EstimateScalesTheSampleByThePixelsWritten) {
  const QImage photo = Photo(1920, 1080);
  const unsigned seed = 7;
  const QImage mosaic = Mosaic(photo, seed);
  const OrvelGraphicsExporter jpeg = Exporter("JPEG", 80);
  const double L = EncodedLength(jpeg, mosaic);
  ASSERT_GT(L, 2700);

  // 1920 x 1080 in pixels over 192 x 192 in the sample: 56.25 times the part beyond 2700 bytes.
  struct Case {
    int64_t limit;
    double ratio;
    QSize preview;
  };
  for (const Case& c : {Case{0, 56.25, {180, 180}}, Case{960, 14.0625, {90, 90}}}) {
    SCOPED_TRACE(c.limit);
    OrvelGraphicsExporter exporter = Exporter("JPEG", 80, c.limit);
    Dialog dialog;
    dialog.SetSampleGenerator(std::mt19937(seed));
    dialog.Init(photo, exporter);
    EXPECT_TRUE(dialog.CompSample() == mosaic);  // the sample comes from the picture at its own size
    EXPECT_EQ(dialog.LbSize()->text(), SizeText(int64_t(std::trunc(c.ratio * (L - 2700) + 2700))));
    EXPECT_FALSE(dialog.LbSize()->isHidden());
    // The preview is the visible middle of the picture, at the limit's scale.
    const QImage preview = dialog.PVComp()->Image();
    ASSERT_EQ(preview.size(), c.preview);
    const QColor seen = Mean(preview, preview.rect());
    const QColor there = Mean(photo, QRect(870, 450, 180, 180));
    EXPECT_NEAR(seen.red(), there.red(), 6);
    EXPECT_NEAR(seen.green(), there.green(), 6);
    EXPECT_NEAR(seen.blue(), there.blue(), 6);
  }
}

TEST(ExporterSettingsDialog, ASampleShorterThanTheFixedPartIsNeverEstimatedBelowItself) {
  QImage flat(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  flat.fill(QColor(90, 140, 200));
  OrvelGraphicsExporter jpeg = Exporter("JPEG", 10);
  Dialog dialog;
  dialog.Init(flat, jpeg);
  const int64_t L = EncodedLength(jpeg, dialog.CompSample());
  ASSERT_LT(L, 2700);  // 56.25 x (L - 2700) + 2700 would be below zero
  EXPECT_EQ(dialog.LbSize()->text(), SizeText(L));
}

TEST(ExporterSettingsDialog, SmallPicturesAreTheirOwnSampleAndANewSampleFollowsTheLimit) {
  for (const QSize size : {QSize(300, 300), QSize(120, 40)}) {
    const QImage photo = Photo(size.width(), size.height());
    OrvelGraphicsExporter png = Exporter("PNG");
    Dialog dialog;
    dialog.Init(photo, png);
    EXPECT_EQ(dialog.CompSample().cacheKey(), photo.cacheKey());
    EXPECT_EQ(dialog.LbSize()->text(), SizeText(EncodedLength(png, photo)));
  }
  const QImage photo = Photo(301, 300);
  OrvelGraphicsExporter jpeg = Exporter("JPEG");
  Dialog dialog;
  dialog.Init(photo, jpeg);
  const QImage first = dialog.CompSample();
  EXPECT_EQ(first.size(), QSize(192, 192));
  // Quality keeps the sample; the limit makes a new one.
  dialog.SlQuality()->setValue(90);
  EXPECT_EQ(dialog.CompSample().cacheKey(), first.cacheKey());
  dialog.CBMaxSize()->setChecked(true);
  EXPECT_NE(dialog.CompSample().cacheKey(), first.cacheKey());
}

TEST(ExporterSettingsDialog, QualityControlsFollowTheFormat) {
  OrvelGraphicsExporter png = Exporter("PNG");
  Dialog dialog;
  dialog.Init(Photo(64, 48), png);
  EXPECT_EQ(dialog.PMFormat()->currentText(), "PNG");
  EXPECT_FALSE(dialog.SlQuality()->isEnabled());
  EXPECT_FALSE(dialog.LbQualityValue()->isEnabled());
  EXPECT_EQ(dialog.LbQualityValue()->text(), "50");  // the stored default, not "-"

  dialog.PMFormat()->setCurrentText("TIFF");
  EXPECT_EQ(dialog.LbQualityValue()->text(), "-");
  EXPECT_EQ(dialog.SlQuality()->value(), 100);
  EXPECT_EQ(dialog.Exporter()->Format(), "public.tiff");
  EXPECT_EQ(dialog.Exporter()->Quality, -1);  // a disabled slider writes nothing

  dialog.PMFormat()->setCurrentText("JPEG");
  EXPECT_TRUE(dialog.SlQuality()->isEnabled());
  EXPECT_EQ(dialog.SlQuality()->value(), 50);
  EXPECT_EQ(dialog.LbQualityValue()->text(), "50");
  EXPECT_EQ(dialog.Exporter()->Format(), "public.jpeg");
  EXPECT_EQ(dialog.Exporter()->Quality, 50);
  dialog.SlQuality()->setValue(20);
  EXPECT_EQ(dialog.Exporter()->Quality, 20);
  EXPECT_EQ(dialog.LbQualityValue()->text(), "20");
  EXPECT_EQ(png.Format(), "public.png");  // the caller's exporter waits for OK
  EXPECT_EQ(png.Quality, -1);

  // Opened on JPEG with the default quality: the slider stands at 50, the copy keeps -1.
  OrvelGraphicsExporter jpeg = Exporter("JPEG");
  Dialog onJpeg;
  onJpeg.Init(Photo(64, 48), jpeg);
  EXPECT_EQ(onJpeg.SlQuality()->value(), 50);
  EXPECT_EQ(onJpeg.Exporter()->Quality, -1);

  // A format without a row: none selected, the slider left as designed.
  OrvelGraphicsExporter gif = Exporter("PNG", 30);
  gif.SetFormat("GIF");
  Dialog onGif;
  onGif.Init(Photo(64, 48), gif);
  EXPECT_EQ(onGif.PMFormat()->currentIndex(), -1);
  EXPECT_TRUE(onGif.SlQuality()->isEnabled());
  EXPECT_EQ(onGif.SlQuality()->value(), 30);
}

TEST(ExporterSettingsDialog, SizeLimitFieldAndBox) {
  OrvelGraphicsExporter jpeg = Exporter("JPEG", 70);
  Dialog dialog;
  dialog.Init(Photo(640, 480), jpeg);
  EXPECT_FALSE(dialog.TFMaxSizePx()->isEnabled());
  EXPECT_EQ(dialog.TFMaxSizePx()->text(), "0");

  dialog.CBMaxSize()->setChecked(true);  // the larger side, so the preview does not change
  EXPECT_EQ(dialog.TFMaxSizePx()->text(), "640");
  EXPECT_TRUE(dialog.TFMaxSizePx()->isEnabled());
  EXPECT_TRUE(dialog.Exporter()->IsLimitMaxSizePx);
  EXPECT_EQ(dialog.Exporter()->MaxSizePx, 640);
  EXPECT_EQ(dialog.PVComp()->Image().size(), QSize(180, 180));

  const struct {
    const char* text;
    int64_t limit;
    int preview;
  } typed[] = {{"12.7px", 12, 3}, {"320", 320, 90}, {"abc", 0, 180}, {"", 0, 180}, {"2000", 2000, 180}};
  for (const auto& t : typed) {
    SCOPED_TRACE(t.text);
    dialog.TFMaxSizePx()->setText(QString::fromLatin1(t.text));
    EXPECT_EQ(dialog.Exporter()->MaxSizePx, t.limit);
    EXPECT_EQ(dialog.PVComp()->Image().width(), t.preview);
  }

  dialog.CBMaxSize()->setChecked(false);
  EXPECT_EQ(dialog.TFMaxSizePx()->text(), "");
  EXPECT_FALSE(dialog.TFMaxSizePx()->isEnabled());
  EXPECT_FALSE(dialog.Exporter()->IsLimitMaxSizePx);
  EXPECT_EQ(dialog.Exporter()->MaxSizePx, 0);

  // Opened with the limit on, the field can be edited at once.
  OrvelGraphicsExporter limited = Exporter("PNG", -1, 500);
  Dialog onLimit;
  onLimit.Init(Photo(640, 480), limited);
  EXPECT_TRUE(onLimit.CBMaxSize()->isChecked());
  EXPECT_TRUE(onLimit.TFMaxSizePx()->isEnabled());
  EXPECT_EQ(onLimit.TFMaxSizePx()->text(), "500");
}

TEST(ExporterSettingsDialog, LayoutWithAndWithoutTheSizeRow) {
  OrvelGraphicsExporter full = Exporter("JPEG");
  Dialog dialog;
  dialog.Init(Photo(64, 48), full);
  EXPECT_EQ(dialog.size(), QSize(423, 388));
  EXPECT_EQ(dialog.windowTitle(), MC::Option());
  EXPECT_TRUE(dialog.PMFormat()->isEnabled());
  EXPECT_FALSE(dialog.CBMaxSize()->isHidden());
  EXPECT_EQ(dialog.PBOK()->mapTo(&dialog, QPoint()), QPoint(324, 350));
  EXPECT_EQ(dialog.PBCancel()->mapTo(&dialog, QPoint()), QPoint(232, 350));
  EXPECT_EQ(dialog.PVOrg()->mapTo(&dialog, QPoint()), QPoint(19, 136));

  OrvelGraphicsExporter fixed("PNG");  // both dialog flags off
  Dialog lifted;
  lifted.Init(Photo(64, 48), fixed);
  EXPECT_EQ(lifted.height(), 352);
  EXPECT_FALSE(lifted.PMFormat()->isEnabled());
  EXPECT_EQ(lifted.PMFormat()->currentText(), "PNG");
  for (QWidget* hidden : {static_cast<QWidget*>(lifted.CBMaxSize()), static_cast<QWidget*>(lifted.TFMaxSizePx()),
                          static_cast<QWidget*>(lifted.LbSizePx())})
    EXPECT_TRUE(hidden->isHidden());
  EXPECT_EQ(lifted.LbQuality()->pos(), QPoint(205, 28));
  EXPECT_EQ(lifted.SlQuality()->pos(), QPoint(277, 27));
  EXPECT_EQ(lifted.LbQualityValue()->pos(), QPoint(277, 41));
  EXPECT_EQ(lifted.PBOK()->mapTo(&lifted, QPoint()), QPoint(324, 314));
  EXPECT_EQ(lifted.PVOrg()->mapTo(&lifted, QPoint()), QPoint(19, 100));
  // The buttons follow the window's right and bottom edges.
  lifted.resize(523, 452);
  lifted.show();
  EXPECT_EQ(lifted.PBOK()->mapTo(&lifted, QPoint()), QPoint(424, 414));
  EXPECT_EQ(lifted.PVOrg()->mapTo(&lifted, QPoint()), QPoint(19, 100));
  lifted.hide();
}

TEST(ExporterSettingsDialog, WithoutAPictureTheAboutPictureShowsAndNoEstimate) {
  OrvelGraphicsExporter jpeg = Exporter("JPEG");
  Dialog dialog;
  dialog.Init(QImage(), jpeg);
  EXPECT_EQ(dialog.PVOrg()->Image().cacheKey(), AppResources::PicAbout().cacheKey());
  EXPECT_TRUE(dialog.LbSize()->isHidden());
  EXPECT_FALSE(dialog.PVComp()->Image().isNull());
  dialog.CBMaxSize()->setChecked(true);
  const QImage about = AppResources::PicAbout();
  EXPECT_EQ(dialog.TFMaxSizePx()->text(), QString::number(std::max(about.width(), about.height())));
}

TEST(ExporterSettingsDialog, AFormatThatCannotBeWrittenShowsNothingUntilOneCan) {
  TestSupport::LogCapture log;
  OrvelGraphicsExporter gif = Exporter("PNG");
  gif.SetFormat("GIF");  // as a stored settings string can give it; nothing writes GIF
  Dialog dialog;
  dialog.Init(Photo(64, 48), gif);
  EXPECT_TRUE(dialog.PVComp()->Image().isNull());
  EXPECT_EQ(dialog.LbSize()->text(), MC::FileSize());
  EXPECT_EQ(log.Take("!OrvelGraphicsExporter.SavePicture|failed to save picture : ").size(), 2);  // preview, sample

  dialog.PMFormat()->setCurrentText("PNG");
  EXPECT_EQ(dialog.PVComp()->Image().size(), QSize(64, 48));
  EXPECT_EQ(dialog.LbSize()->text(), SizeText(EncodedLength(Exporter("PNG"), Photo(64, 48))));
}

// Opens the exporter's dialog the way every caller does and lets act answer it.
bool Request(OrvelGraphicsExporter& exporter, QWidget* parent, const std::function<void(Dialog&)>& act) {
  bool found = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<Dialog*>(window); dialog && dialog->isVisible()) {
        found = true;
        act(*dialog);
        return;
      }
  });
  const bool answer = exporter.RequestSettings(Photo(200, 150), parent);
  EXPECT_TRUE(found);
  return answer;
}

void Key(Dialog& dialog, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(&dialog, &press);
}

TEST(ExporterSettingsDialog, OKCopiesTheSettingsAndEveryOtherWayOutKeepsThem) {
  struct Way {
    const char* name;
    bool confirms;
    std::function<void(Dialog&)> leave;
  };
  const Way ways[] = {
      {"OK", true, [](Dialog& d) { d.PBOK()->click(); }},
      {"Return", true, [](Dialog& d) { Key(d, Qt::Key_Return); }},
      {"Cancel", false, [](Dialog& d) { d.PBCancel()->click(); }},
      {"Escape", false, [](Dialog& d) { Key(d, Qt::Key_Escape); }},
      {"close", false, [](Dialog& d) { d.close(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    OrvelGraphicsExporter exporter = Exporter("PNG");
    const QByteArray before = exporter.SettingsBytes();
    const bool answer = Request(exporter, nullptr, [&](Dialog& dialog) {
      EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
      dialog.PMFormat()->setCurrentText("JPEG");
      dialog.SlQuality()->setValue(35);
      dialog.CBMaxSize()->setChecked(true);
      dialog.TFMaxSizePx()->setText("120");
      way.leave(dialog);
    });
    EXPECT_EQ(answer, way.confirms);
    if (way.confirms) {
      EXPECT_EQ(exporter.Format(), "public.jpeg");
      EXPECT_EQ(exporter.Quality, 35);
      EXPECT_EQ(exporter.MaxSizePx, 120);
      EXPECT_TRUE(exporter.IsLimitMaxSizePx);
    } else {
      EXPECT_EQ(exporter.SettingsBytes(), before);
    }
  }
  EXPECT_TRUE(OrvelGraphicsExporter("PNG").HasSettingsDialog());
}

TEST(ExporterSettingsDialog, WithAParentItIsASheetOnItsWindow) {
  QWidget window;
  window.resize(400, 300);
  window.show();
  auto* inner = new QWidget(&window);
  OrvelGraphicsExporter exporter = Exporter("TIFF");
  const bool answer = Request(exporter, inner, [&](Dialog& dialog) {
    EXPECT_EQ(dialog.parentWidget(), &window);
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    dialog.PBOK()->click();
  });
  EXPECT_TRUE(answer);
}

}  // namespace
