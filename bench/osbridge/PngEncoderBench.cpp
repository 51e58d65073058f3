// Saving a photo-sized picture as PNG: the program's encoder against Qt's PNG writer (libpng's
// adaptive row filters at zlib's level 6, as ImageMagick writes a truecolour PNG at level 6)
// round by round, on a 4000 x 3000 picture of smooth gradients and sensor-like noise, and on a
// flat one (a screenshot's or a drawing's kind: flat areas, lines and text). Besides the median
// times and their ratio, the sizes each writes are printed as counters (KB), with the encoder's
// size over the yardstick's; size_target is the most that size ratio may be.
#include "../support/AlternatingPair.h"
#include "osbridge/PngEncoder.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <random>

namespace {

QImage PhotoLike(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> noise(-3, 3);
  const auto level = [&](int value) { return std::clamp(value + noise(random), 0, 255); };
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x)
      line[x] = qRgb(level(40 + x * 180 / width), level(60 + y * 150 / height), level(200 - (x + y) * 150 / (width + height)));
  }
  return image;
}

// Windows, panels, lines and antialiased text on flat colours, as a screenshot is.
QImage FlatLike(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(236, 236, 236));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font;
  font.setPixelSize(15);
  painter.setFont(font);
  for (int panel = 0; panel < 12; ++panel) {
    const QRect box((panel % 4) * width / 4 + 12, (panel / 4) * height / 3 + 12, width / 4 - 24, height / 3 - 24);
    painter.fillRect(box, panel % 3 ? Qt::white : QColor(40, 44, 52));
    painter.setPen(panel % 3 ? QColor(30, 30, 30) : QColor(200, 210, 220));
    for (int line = 0; line * 22 + 30 < box.height(); ++line)
      painter.drawText(box.x() + 10, box.y() + 26 + line * 22,
                       QStringLiteral("%1  int Value(const Row& row) { return row.size() * %2; }").arg(line).arg(panel));
    painter.setPen(QPen(QColor(60, 120, 220), 3));
    painter.drawEllipse(box.center(), box.height() / 6, box.height() / 6);
  }
  return image;
}

void Compare(benchmark::State& state, const QImage& picture, double sizeTarget) {
  qint64 encoderBytes = 0;
  qint64 writerBytes = 0;
  AlternatingPair::Run(
      state, "encoder",
      [&] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const bool encoded = PngEncoder::Encode(picture, buffer);
        encoderBytes = bytes.size();
        return encoded;
      },
      "qt_writer",
      [&] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const bool written = QImageWriter(&buffer, "png").write(picture);
        writerBytes = bytes.size();
        return written;
      },
      AlternatingPair::Order::Alternate);
  state.counters["encoder_KB"] = double(encoderBytes) / 1024.0;
  state.counters["qt_writer_KB"] = double(writerBytes) / 1024.0;
  state.counters["size_ratio"] = writerBytes ? double(encoderBytes) / double(writerBytes) : 0.0;
  state.counters["size_target"] = sizeTarget;
}

void BM_PngEncoderAgainstQtWriter(benchmark::State& state) { Compare(state, PhotoLike(4000, 3000), 1.05); }

void BM_PngEncoderFlatAgainstQtWriter(benchmark::State& state) {
  // Text needs fonts, which need the application object.
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  Compare(state, FlatLike(2560, 1440), 1.05);
}

}  // namespace

BENCHMARK(BM_PngEncoderAgainstQtWriter)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncoderFlatAgainstQtWriter)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
