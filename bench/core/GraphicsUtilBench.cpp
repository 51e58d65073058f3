// Middle-shortened file names in 120-pixel cells, against Qt's own middle elision plus drawing
// of the same names into the same cells. Both run in one binary so the figures compare.
#include "core/GraphicsUtil.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kCell = 120;

// The application is never destroyed: function-local statics holding fonts and texts outlive
// main, and destroying the application before them crashes at exit.
void EnsureApp() {
  static QGuiApplication* app = [] {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

// 10,000 names of 10-60 characters: half Latin, half Japanese (kana and common kanji).
const std::vector<QString>& Names() {
  static const std::vector<QString> names = [] {
    std::mt19937 rng(20261213);
    const QString latin = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_- ");
    std::vector<QString> out;
    out.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
      const int length = std::uniform_int_distribution<int>(10, 60)(rng) - 4;
      QString name;
      for (int c = 0; c < length; ++c) {
        if (i % 2 == 0) {
          name += latin[std::uniform_int_distribution<int>(0, static_cast<int>(latin.size()) - 1)(rng)];
        } else {
          const int pick = std::uniform_int_distribution<int>(0, 2)(rng);
          const char16_t code = pick == 0   ? static_cast<char16_t>(0x3041 + rng() % 83)    // hiragana
                                : pick == 1 ? static_cast<char16_t>(0x30A1 + rng() % 86)    // katakana
                                            : static_cast<char16_t>(0x4E00 + rng() % 3000);  // kanji
          name += QChar(code);
        }
      }
      out.push_back(name + QStringLiteral(".jpg"));
    }
    return out;
  }();
  return names;
}

struct Canvas {
  QImage image{kCell, 400, QImage::Format_ARGB32_Premultiplied};
  QPainter painter;
  Canvas() {
    image.fill(Qt::white);
    painter.begin(&image);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(Qt::black);
  }
};

void BM_DrawStringLine(benchmark::State& state) {
  EnsureApp();
  const auto& names = Names();
  Canvas canvas;
  for (auto _ : state) {
    int y = 14;
    for (const QString& name : names) {
      GraphicsUtil::DrawStringLine(canvas.painter, name, 0, y, kCell, 1);
      y = y >= 380 ? 14 : y + 16;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_DrawStringLine)->Unit(benchmark::kMillisecond);

void BM_QtElideMiddleAndDraw(benchmark::State& state) {
  EnsureApp();
  const auto& names = Names();
  Canvas canvas;
  for (auto _ : state) {
    const QFontMetricsF metrics(canvas.painter.font());
    int y = 14;
    for (const QString& name : names) {
      const QString shown = metrics.elidedText(name, Qt::ElideMiddle, kCell);
      const double x = (kCell - metrics.horizontalAdvance(shown)) * 0.5;
      canvas.painter.drawText(QPointF(x, y), shown);
      y = y >= 380 ? 14 : y + 16;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_QtElideMiddleAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
