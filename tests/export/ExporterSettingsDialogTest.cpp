// The exporter settings dialog: its estimate, its preview, the controls' rules and its answers.
#include "export/OrvelGraphicsExporter.h"
#include "export/WinOrvelGraphicsExporterSettimgsWithResizer.h"

#include "core/MPicMng.h"
#include "core/TypeExchanger.h"
#include "messages/MC.h"
#include "osbridge/CGImageDestination.h"
#include "picview/MivoImgView.h"
#include "support/LogCapture.h"
#include "widgets/AppResources.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QColorSpace>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>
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

// A photo-like picture: smooth colour fields under grain, the grain strong in the lower part
// (ground) and faint above (sky), with edges between the fields; seed varies the fields.
QImage PhotoLike(int width, int height, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> phase(0.0, 6.28);
  std::normal_distribution<double> grain(0.0, 1.0);
  const double a = phase(generator), b = phase(generator), c = phase(generator);
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const double v = double(y) / height;
    const double strength = v < 0.4 ? 2.0 : 9.0;
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width;
      const double field = std::sin(u * 5 + a) * std::cos(v * 4 + b);
      const double edge = std::sin(u * 17 + v * 11 + c) > 0.6 ? 40 : 0;
      const auto channel = [&](double base) {
        return std::clamp(int(base + 60 * field + edge + strength * grain(generator)), 0, 255);
      };
      line[x] = qRgb(channel(110 + 80 * v), channel(130), channel(190 - 90 * v));
    }
  }
  return image;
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

TEST(ExporterSettingsDialog, TheEstimateGrowsWithQualityAndLandsNearTheWrittenSize) {
  const QImage photos[] = {PhotoLike(1600, 1200, 1), PhotoLike(2400, 1600, 2), PhotoLike(1000, 1500, 3)};
  for (const QImage& photo : photos) {
    int64_t lower = 0;
    for (const int quality : {30, 60, 90}) {
      SCOPED_TRACE(QStringLiteral("%1 x %2 at %3").arg(photo.width()).arg(photo.height()).arg(quality).toStdString());
      OrvelGraphicsExporter exporter = Exporter("JPEG", quality);
      Dialog dialog;
      dialog.Init(photo, exporter);
      const double written = double(EncodedLength(exporter, photo));
      const double estimate = double(dialog.Estimate());
      EXPECT_LT(estimate, written * 1.5) << written;
      EXPECT_GT(estimate, written / 1.5) << written;
      EXPECT_GT(dialog.Estimate(), lower);
      EXPECT_EQ(dialog.LbSize()->text(), SizeText(dialog.Estimate()));
      lower = dialog.Estimate();
    }
  }
}

TEST(ExporterSettingsDialog, WithALimitTheEstimateIsOfTheScaledPicture) {
  const QImage photo = PhotoLike(2400, 1600, 4);
  OrvelGraphicsExporter exporter = Exporter("JPEG", 80, 1200);
  Dialog dialog;
  dialog.Init(photo, exporter);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  exporter.SavePictureTo(buffer, photo);
  EXPECT_LT(double(dialog.Estimate()), bytes.size() * 1.5);
  EXPECT_GT(double(dialog.Estimate()), bytes.size() / 1.5);
}

TEST(ExporterSettingsDialog, ThePreviewIsTheVisibleMiddleAtTheLimitsScale) {
  const QImage photo = Photo(1920, 1080);
  for (const auto& [limit, size] : {std::pair{0, QSize(180, 180)}, std::pair{960, QSize(90, 90)}}) {
    SCOPED_TRACE(limit);
    OrvelGraphicsExporter exporter = Exporter("JPEG", 80, limit);
    Dialog dialog;
    dialog.Init(photo, exporter);
    EXPECT_FALSE(dialog.LbSize()->isHidden());
    const QImage preview = dialog.PVComp()->Image();
    ASSERT_EQ(preview.size(), size);
    const QColor seen = Mean(preview, preview.rect());
    const QColor there = Mean(photo, QRect(870, 450, 180, 180));
    EXPECT_NEAR(seen.red(), there.red(), 6);
    EXPECT_NEAR(seen.green(), there.green(), 6);
    EXPECT_NEAR(seen.blue(), there.blue(), 6);
  }
}

// A picture in a colour space other than sRGB is previewed as each format writes it: converted
// to sRGB for a BMP, which holds no profile, and with its profile for the others; either way the
// preview shows the colours the viewer shows, never the stored values.
TEST(ExporterSettingsDialog, APictureInAnotherColourSpaceIsPreviewedAsItIsWritten) {
  // sRGB's primaries with red and green swapped: a stored red shows as green.
  const QColorSpace swapped(QPointF(0.3127, 0.3290), QPointF(0.30, 0.60), QPointF(0.64, 0.33), QPointF(0.15, 0.06),
                            QColorSpace::TransferFunction::SRgb);
  QImage photo(64, 48, QImage::Format_ARGB32_Premultiplied);
  photo.fill(qRgb(200, 60, 61));
  photo.setColorSpace(swapped);
  const QColor shown = photo.convertedToColorSpace(QColorSpace::SRgb).pixelColor(0, 0);
  ASSERT_GT(std::abs(shown.red() - 200), 40);
  for (const char* format : {"BMP", "PNG", "JPEG"}) {
    SCOPED_TRACE(format);
    OrvelGraphicsExporter exporter = Exporter(format, 90);
    Dialog dialog;
    dialog.Init(photo, exporter);
    QImage preview = dialog.PVComp()->Image();
    ASSERT_FALSE(preview.isNull());
    if (preview.colorSpace().isValid()) preview.convertToColorSpace(QColorSpace::SRgb);
    const QColor seen = Mean(preview, preview.rect());
    EXPECT_NEAR(seen.red(), shown.red(), 4);
    EXPECT_NEAR(seen.green(), shown.green(), 4);
    EXPECT_NEAR(seen.blue(), shown.blue(), 4);
  }
}

// A picture whose left half is see-through and right half photo-like: what the dialog writes
// of it keeps the alpha as the save keeps it, its preview shows the view's backdrop there as the
// viewer does, and the estimate encodes the pixels the save encodes (all of them for a picture
// small enough to be its own sample, tiles of them else).
TEST(ExporterSettingsDialog, ASeeThroughPictureIsPreviewedAndEstimatedWithItsAlpha) {
  const auto halfSeeThrough = [](int width, int height) {
    QImage picture = PhotoLike(width, height, 7).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter g(&picture);
    g.setCompositionMode(QPainter::CompositionMode_Source);
    g.fillRect(0, 0, width / 2, height, Qt::transparent);
    return picture;
  };
  const struct {
    const char* format;
    QSize size;
    double margin;  // how far the estimate may be off the written length, as a fraction of it
  } cases[] = {
      {"PNG", QSize(280, 200), 0}, {"TIFF", QSize(280, 200), 0},
      {"PNG", QSize(1200, 900), 0.1}, {"TIFF", QSize(1200, 900), 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << " " << c.size.width() << "x" << c.size.height());
    const QImage picture = halfSeeThrough(c.size.width(), c.size.height());
    OrvelGraphicsExporter exporter = Exporter(c.format);
    Dialog dialog;
    dialog.Init(picture, exporter);
    const double written = double(EncodedLength(exporter, picture));
    EXPECT_NEAR(double(dialog.Estimate()), written, written * c.margin);

    // The view shows the picture's middle, which the halves part down its own middle.
    const QImage preview = dialog.PVComp()->Image();
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview.pixelColor(preview.width() / 4, preview.height() / 2).alpha(), 0);
    const QImage shown = dialog.PVComp()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(shown.width() / 4, shown.height() / 2), dialog.PVComp()->BackgroundColor);
    EXPECT_NE(shown.pixelColor(shown.width() * 3 / 4, shown.height() / 2), dialog.PVComp()->BackgroundColor);
  }
}

TEST(ExporterSettingsDialog, AFlatPictureIsNeverEstimatedBelowItsSample) {
  QImage flat(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  flat.fill(QColor(90, 140, 200));
  OrvelGraphicsExporter jpeg = Exporter("JPEG", 10);
  Dialog dialog;
  dialog.Init(flat, jpeg);
  EXPECT_GE(dialog.Estimate(), EncodedLength(jpeg, dialog.CompSample()));
}

TEST(ExporterSettingsDialog, TheSliderShowsTheQualityTheFileIsWrittenAt) {
  const QImage photo = PhotoLike(200, 150, 5);
  for (const int64_t quality : {int64_t{-1}, int64_t{35}, int64_t{100}}) {
    SCOPED_TRACE(quality);
    OrvelGraphicsExporter exporter = Exporter("JPEG", quality);
    Dialog dialog;
    dialog.Init(photo, exporter);
    const int shown = dialog.SlQuality()->value();
    EXPECT_EQ(dialog.LbQualityValue()->text(), QString::number(shown));
    EXPECT_EQ(EncodedLength(Exporter("JPEG", shown), photo), EncodedLength(exporter, photo));
    // OK with the slider untouched writes as before, and at the quality shown whatever the
    // source's: the exporter holds it, so no source's quality takes its place.
    dialog.PBOK()->click();
    EXPECT_EQ(EncodedLength(exporter, photo), EncodedLength(Exporter("JPEG", shown), photo));
    EXPECT_EQ(exporter.Quality, shown);
  }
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
  EXPECT_EQ(first.size(), QSize(256, 256));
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
  // The quality a JPEG would be written at, not "-".
  EXPECT_EQ(dialog.LbQualityValue()->text(), QString::number(OSLib::CGImageDestination::kJpegQuality));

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

  // Opened on JPEG with the default quality: the slider stands at the quality written, and the
  // copy holds it.
  OrvelGraphicsExporter jpeg = Exporter("JPEG");
  Dialog onJpeg;
  onJpeg.Init(Photo(64, 48), jpeg);
  EXPECT_EQ(onJpeg.SlQuality()->value(), OSLib::CGImageDestination::kJpegQuality);
  EXPECT_EQ(onJpeg.Exporter()->Quality, OSLib::CGImageDestination::kJpegQuality);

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
