#include "export/OrvelGraphicsExporter.h"
#include "export/WinOrvelGraphicsExporterSettimgsWithResizer.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QWindow>

#include <random>

namespace {

// A harbour at dusk: sky, sea with ripples and a lit sail in the middle, where the dialog's
// 180 x 180 views look.
QImage Photo() {
  QImage photo(720, 540, QImage::Format_ARGB32_Premultiplied);
  QPainter g(&photo);
  QLinearGradient sky(0, 0, 0, 300);
  sky.setColorAt(0, QColor(0x2B, 0x3A, 0x67));
  sky.setColorAt(0.7, QColor(0xE9, 0x8A, 0x5B));
  sky.setColorAt(1, QColor(0xF6, 0xC9, 0x7A));
  g.fillRect(0, 0, 720, 300, sky);
  QLinearGradient sea(0, 300, 0, 540);
  sea.setColorAt(0, QColor(0x3D, 0x5A, 0x80));
  sea.setColorAt(1, QColor(0x14, 0x24, 0x3A));
  g.fillRect(0, 300, 720, 240, sea);
  std::mt19937 ripples(3);
  g.setPen(QPen(QColor(0xF6, 0xC9, 0x7A, 120), 2));
  for (int i = 0; i < 160; ++i) {
    const int y = 305 + int(ripples() % 235);
    const int x = int(ripples() % 720);
    g.drawLine(x, y, x + 12 + int(ripples() % 30), y);
  }
  g.setPen(Qt::NoPen);
  QRadialGradient sun(QPointF(560, 290), 60);
  sun.setColorAt(0, QColor(0xFF, 0xF1, 0xC0));
  sun.setColorAt(1, QColor(0xFF, 0xB0, 0x60, 0));
  g.setBrush(sun);
  g.drawEllipse(QPointF(560, 290), 60, 60);
  g.setBrush(QColor(0x5A, 0x33, 0x22));
  g.drawPolygon(QPolygonF({QPointF(320, 300), QPointF(410, 300), QPointF(395, 318), QPointF(335, 318)}));
  g.setBrush(QColor(0xFA, 0xF3, 0xE3));
  g.drawPolygon(QPolygonF({QPointF(362, 210), QPointF(362, 296), QPointF(402, 296)}));
  g.drawPolygon(QPolygonF({QPointF(358, 226), QPointF(358, 296), QPointF(330, 296)}));
  return photo;
}

// Writes docs/screens/exporter-settings.png into $ORVEL_SCREENSHOT_DIR: the dialog on a photo,
// JPEG at quality 25 so that the preview shows what the coder loses. Run by hand, under Xvfb
// (xvfb-run -a -s "-screen 0 1280x1024x24") with QT_QPA_PLATFORM=xcb and
// ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/export/orvel_tests_export --gtest_also_run_disabled_tests --gtest_filter=*ScreenshotX11*
TEST(ExporterSettingsScreenshotX11, DISABLED_ExporterSettings) {
  const QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_FALSE(target.isEmpty());
  OrvelGraphicsExporter exporter(QStringLiteral("JPEG"));
  exporter.Quality = 25;
  exporter.IsFormatChangableInSettingsDialog = true;
  exporter.IsSizeChangableInSettingsDialog = true;
  WinOrvelGraphicsExporterSettimgsWithResizer dialog;
  dialog.Init(Photo(), exporter);
  dialog.show();
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); }));
  TestSupport::PumpFor(500);
  ASSERT_TRUE(dialog.grab().save(QDir(target).filePath(QStringLiteral("exporter-settings.png")), "PNG"));
  dialog.reject();
}

}  // namespace
