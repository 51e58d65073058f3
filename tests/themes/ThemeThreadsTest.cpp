/*
 * Has two workers paint a pattern fill and read a style colour while the main thread loads two
 * themes in turn. The workers share only atomics and constant data with the test, and the
 * expectations run on the main thread after both have been joined.
 */
#include "ThemeFixture.h"

#include "themes/OrvelStyle.h"
#include "themes/OrvelStyleGraphics.h"
#include "themes/OrvelStyleMng.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ThemeTest;

namespace {

// Side-preview workers fill and read colours while the main thread switches themes. Run under
// ThreadSanitizer to check the locking; here it checks that every answer belongs to a theme.
TEST(ThemeThreadsTest, WorkersPaintWhileTheMainThreadSwitchesThemes) {
  Themes themes;
  const QRgb colours[] = {qRgb(0x11, 0x22, 0x33), qRgb(0x44, 0x55, 0x66)};
  const char* names[] = {"a", "b"};
  for (int i = 0; i < 2; ++i) {
    // The mask drops the alpha byte that qRgb sets to 0xFF, leaving six digits: 0x112233 becomes
    // "&c112233". Both themes call their pattern "patt", so only the colour tells them apart.
    themes.PatternFolder(names[i], "patt", {QStringLiteral("ColorBackground=[&c%1]").arg(colours[i] & 0xFFFFFF, 6, 16, QLatin1Char('0'))});
    WriteText(themes.Folder(names[i]) / "style.ppref",
              Document("Class:OrvelStyle", {"app.threads.fill.*fillPatt=[patt]",
                                             QStringLiteral("app.*fillColor=[&c%1]").arg(colours[i] & 0xFFFFFF, 6, 16, QLatin1Char('0'))}));
  }
  // One theme must be loaded before the workers start, because they count any other colour as
  // wrong.
  ASSERT_TRUE(OrvelStyleMng::LoadStyle(themes.Folder("a") / "style.ppref"));

  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::atomic<int> rounds{0};
  // A worker can't know which theme is current, so either colour is right, but a blend or leftover
  // is not.
  const auto isThemeColour = [&](QRgb rgb) { return rgb == colours[0] || rgb == colours[1]; };
  auto worker = [&] {
    OrvelStyleGraphics fill("app.threads.fill");
    const auto style = OrvelStyle::StyleForPackage("app.threads");
    QImage canvas(40, 10, QImage::Format_ARGB32_Premultiplied);
    while (!stop.load()) {
      QPainter g(&canvas);
      fill.FillRect(g, 0, 0, 40, 10);
      g.end();
      // The last pixel of the 40 x 10 canvas is read, so the fill must reach the far corner.
      if (!isThemeColour(canvas.pixel(39, 9))) ++wrong;
      if (!isThemeColour(style->PropColor("fillColor").rgb())) ++wrong;
      ++rounds;
    }
  };
  std::thread first(worker), second(worker);
  int loaded = 0;
  // Each successful load adds 1. The last round has i = 999, which leaves theme "b" and colours[1]
  // in force.
  for (int i = 0; i < 1000; ++i) loaded += OrvelStyleMng::LoadStyle(themes.Folder(names[i % 2]) / "style.ppref");
  while (rounds.load() < 10) std::this_thread::yield();
  // The workers have done at least ten rounds between them by now, so the test can't pass without
  // having checked anything.
  stop = true;
  first.join();
  second.join();
  EXPECT_EQ(loaded, 1000);
  EXPECT_EQ(wrong.load(), 0);
  // Once the switching stops, everyone reads the last theme.
  EXPECT_EQ(OrvelStyle::StyleForPackage("app.threads")->PropColor("fillColor").rgb(), colours[1]);
}

}  // namespace
