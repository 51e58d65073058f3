#include "support/TestSupport.h"
#include "tasks/TaskWaitRun.h"
#include "themes/OrvelStyleMng.h"
#include "widgets/BallonWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

// A style whose "app.balloon" fillColor is given, loaded for the test's lifetime.
class BalloonStyle {
 public:
  explicit BalloonStyle(const QString& line) {
    OrvelStyleMng::ResetForTesting();
    const std::filesystem::path file = dir_.Path() / "Fixture" / "style.ppref";
    std::filesystem::create_directories(file.parent_path());
    QFile out(QFile::decodeName(file.c_str()));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QStringLiteral("!Format=[PlanePrefs]\n!DocumentName=[Class:OrvelStyle]\n!DocumentVersion=[100]\n%1\n")
                  .arg(line)
                  .toUtf8());
    out.close();
    EXPECT_TRUE(OrvelStyleMng::LoadStyle(file));
  }
  ~BalloonStyle() { OrvelStyleMng::ResetForTesting(); }

 private:
  TestSupport::ScopedTempDir dir_;
};

class Balloon : public ::testing::Test {
 protected:
  BallonWindow window;
  void SetUp() override {
    window.resize(100, 60);
    window.move(200, 200);
  }
  QImage Shot() { return window.grab().toImage(); }
};

TEST_F(Balloon, DrawsBodyAndPointerInTheStyleColourOnAClearWindow) {
  for (const auto& [line, colour] : std::vector<std::pair<QString, QColor>>{
           {QStringLiteral("app.balloon.*fillColor=[&c336699]"), QColor(0x33, 0x66, 0x99)},
           {QStringLiteral("app.other.*fillColor=[&c112233]"), QColor(0xEE, 0xEE, 0xEE)}}) {
    BalloonStyle style(line);
    EXPECT_EQ(window.BGColor(), colour);
    const QImage shot = Shot();
    EXPECT_EQ(window.GetContentRect(), (Coordinates::sRect{12, 0, 88, 60}));
    EXPECT_EQ(shot.pixelColor(50, 30), colour);  // the body
    EXPECT_EQ(shot.pixelColor(95, 55), colour);
    EXPECT_EQ(shot.pixelColor(1, 30), colour);  // beside the pointer's tip (middle of the left edge)
    EXPECT_EQ(qAlpha(shot.pixel(12, 0)), 0);    // a rounded corner
    EXPECT_EQ(qAlpha(shot.pixel(5, 5)), 0);     // beside the pointer
    EXPECT_EQ(qAlpha(shot.pixel(1, 20)), 0);
  }
}

TEST_F(Balloon, PlacesItselfAndAimsThePointer) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  window.Direction = 0;
  window.AutoHideSeconds = 0;
  window.SetPoint(area.x() + 300, area.y() + 200, false);
  EXPECT_EQ(window.pos(), QPoint(area.x() + 250, area.y() + 200));
  EXPECT_EQ(window.PDirection, (Coordinates::sPoint{area.x() + 300, area.y() + 200}));

  // At the right edge: pushed left, the tip still over the anchor.
  const int right = area.x() + area.width();
  window.SetPoint(right - 4, area.y() + 200, false);
  EXPECT_EQ(window.x(), right - 100);
  const QImage shot = Shot();
  EXPECT_EQ(qAlpha(shot.pixel(93, 2)), 255);  // the pointer, near its tip
  EXPECT_EQ(qAlpha(shot.pixel(50, 2)), 0);    // beside it

  window.Direction = 7;
  window.SetPoint(area.x() + 10, area.y() + 10, true);
  EXPECT_EQ(window.x(), right - 100);
  EXPECT_EQ(window.Direction, 7);
}

TEST_F(Balloon, TheShapeFollowsThePointerToAnotherEdge) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  window.AutoHideSeconds = 0;
  window.Show();
  // Pointer on the left edge: the tip and the body's right part belong to the shape, the left
  // strip beside the pointer does not.
  window.SetPoint(area.x() + 300, area.y() + 200, false);
  ASSERT_TRUE(PumpUntil([&] { return window.mask().contains(QPoint(1, 30)); }));
  EXPECT_TRUE(window.mask().contains(QPoint(95, 5)));
  EXPECT_FALSE(window.mask().contains(QPoint(5, 5)));

  // At the right edge the balloon turns to the other side: its shape must follow, not stay
  // clipped to the old one.
  window.SetPoint(area.x() + area.width() - 20, area.y() + 200, true);
  ASSERT_EQ(window.Direction, 1);
  EXPECT_TRUE(PumpUntil([&] { return window.mask().contains(QPoint(5, 5)); }));
  EXPECT_TRUE(window.mask().contains(QPoint(98, 30)));
  EXPECT_FALSE(window.mask().contains(QPoint(95, 5)));
}

TEST_F(Balloon, OnlyTheLatestAutoHideTimerHides) {
  window.AutoHideSeconds = 0.05;
  window.Show();
  window.SetPoint(300, 300, false);
  const std::shared_ptr<TaskWaitRun> first = window.AutoHideRunner;
  window.SetPoint(310, 300, false);
  const std::shared_ptr<TaskWaitRun> second = window.AutoHideRunner;
  ASSERT_TRUE(first && second && first != second);
  ASSERT_TRUE(PumpUntil([&] { return !window.isVisible(); }));
  EXPECT_TRUE(first->IsEnableToStop());  // stopped, never fired
  EXPECT_FALSE(second->IsEnableToStop());

  // 0 never hides, but still stops the timer left from before.
  window.Show();
  window.SetPoint(300, 300, false);
  const std::shared_ptr<TaskWaitRun> pending = window.AutoHideRunner;
  window.AutoHideSeconds = 0;
  window.SetPoint(300, 310, false);
  EXPECT_FALSE(window.AutoHideRunner);
  PumpFor(150);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(pending->IsEnableToStop());
}

}  // namespace
