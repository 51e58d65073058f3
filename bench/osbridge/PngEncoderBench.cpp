// Saving a photo-sized picture as PNG: the program's encoder against Qt's PNG writer (libpng's
// adaptive row filters at zlib's default level) round by round, on a 4000 x 3000 picture of
// smooth gradients and sensor-like noise. Besides the median times and their ratio, the sizes
// each writes are printed as counters (KB), with the encoder's size over the yardstick's.
#include "../support/AlternatingPair.h"
#include "osbridge/PngEncoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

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

void BM_PngEncoderAgainstQtWriter(benchmark::State& state) {
  const QImage picture = PhotoLike(4000, 3000);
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
}

}  // namespace

BENCHMARK(BM_PngEncoderAgainstQtWriter)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
