#include "picedit/PicEditServices.h"

#include "EditTaskTesting.h"
#include "core/Exceptions.h"
#include "messages/MC.h"
#include "picedit/TCopyPicture.h"
#include "picedit/TPicEditReflect.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <atomic>
#include <functional>
#include <memory>

using namespace PicEditServices;

namespace {

const QColor kBackground(10, 20, 30);

// A picture whose every pixel differs, so a misplaced pixel shows.
QImage Numbered(int width, int height) {
  QImage picture(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgba(x, y, (x * 7 + y) % 256, 255 - x % 50));
  return picture;
}

bool IsBackground(const QImage& picture, int x, int y) { return picture.pixel(x, y) == kBackground.rgba(); }

}  // namespace

TEST(PicEditServicesTest, DegreesUseTheTwelveDecimalPi) {
  EXPECT_EQ(ChangeAngleToRadian(180), 3.141592653589);
  EXPECT_EQ(ChangeAngleToRadian(90), 1.5707963267945);
  EXPECT_EQ(ChangeAngleToRadian(0), 0.0);
}

TEST(PicEditServicesTest, CopyIsExactAndIndependent) {
  TestSupport::ScopedDialogs dialogs;
  EXPECT_TRUE(CopyPicture(QImage()).isNull());
  EXPECT_TRUE(dialogs->alerts.empty());

  const QImage source = Numbered(20, 10);
  QImage copy = CopyPicture(source);
  EXPECT_EQ(copy, source);
  EXPECT_NE(copy.cacheKey(), source.cacheKey());
  QPainter(&copy).fillRect(0, 0, 20, 10, Qt::black);
  EXPECT_EQ(source, Numbered(20, 10));
}

// A picture the memory cannot hold: the helpers throw with the reason for the user and tell
// nobody, so that the edit that called them ends with that reason and is told once, where it
// lands; a copying step of a job the same.
TEST(PicEditServicesTest, APictureThatCannotBeMadeThrowsItsReasonAndTellsNobody) {
  TestSupport::ScopedDialogs dialogs;
  QImage big(4096, 4096, QImage::Format_ARGB32);  // 64 MB
  big.fill(Qt::white);
  QImage shared = big;  // a colour change must give it pixels of its own first
  const QString reason = MC::FillMsg(MC::Msg_Edit_NoMemory(), QStringLiteral("4096"), QStringLiteral("4096"));
  // The reason names the picture that could not be made: the turn's is its turned box.
  const TurnMapping turned(4096, 4096, ChangeAngleToRadian(90), true);
  struct Case {
    const char* name;
    std::function<void()> call;
    QString reason;
  };
  const Case helpers[] = {
      {"copy", [&] { CopyPicture(big); }, reason},
      {"turn", [&] { TurnPictureWithRadian(big, ChangeAngleToRadian(90), true, kBackground); },
       MC::FillMsg(MC::Msg_Edit_NoMemory(), QString::number(turned.width), QString::number(turned.height))},
      {"colour change of a shared picture", [&] { ChangeColorHSV(shared, 0.5f, 1, 1); }, reason},
  };
  for (const Case& c : helpers) {
    SCOPED_TRACE(c.name);
    QString thrown;
    {
      EditTaskTesting::ScopedMemoryCeiling ceiling(16 << 20);
      if (!ceiling.Usable()) GTEST_SKIP() << "no memory ceiling under a memory checker";
      try {
        c.call();
      } catch (const OutOfMemoryException& e) {
        thrown = e.Message();
      }
    }
    EXPECT_EQ(thrown, c.reason);
  }

  struct Step {
    const char* name;
    std::shared_ptr<Task> task;
  };
  const Step steps[] = {{"reflect without a flip", MakeTask<TPicEditReflect>()}, {"copying step", MakeTask<TCopyPicture>()}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    {
      EditTaskTesting::ScopedMemoryCeiling ceiling(16 << 20);
      EditTaskTesting::RunOn(*s.task, big);
    }
    EXPECT_EQ(s.task->Outcome(), TaskOutcome::Failed(reason));
  }
  EXPECT_TRUE(dialogs->alerts.empty());
}

TEST(PicEditServicesTest, TurnByZeroIsAnExactCopy) {
  const QImage source = Numbered(30, 17);
  for (const bool grow : {false, true}) {
    const QImage turned = TurnPictureWithRadian(source, 0, grow, kBackground);
    EXPECT_EQ(turned, source) << "grow " << grow;
  }
  EXPECT_TRUE(TurnPictureWithRadian(QImage(), 1, true, kBackground).isNull());
}

TEST(PicEditServicesTest, QuarterTurnGrowsToTheTurnedBox) {
  QImage source(100, 50, QImage::Format_ARGB32);
  source.fill(Qt::white);
  source.setPixel(99, 0, qRgb(0, 255, 0));  // top right
  const QImage turned = TurnPictureWithRadian(source, ChangeAngleToRadian(90), true, kBackground);
  ASSERT_EQ(turned.size(), QSize(52, 102));
  // The picture fills columns 1 to 50 (rows 2 to 99 whole). The outer columns are background
  // where the source position falls below -1 (the upper half of the left column, the lower half
  // of the right one); elsewhere truncation brings a position just above -1 to the edge row 0.
  for (int y = 0; y < turned.height(); ++y) {
    if (y <= 51) {
      EXPECT_TRUE(IsBackground(turned, 0, y)) << y;
    }
    if (y >= 51) {
      EXPECT_TRUE(IsBackground(turned, 51, y)) << y;
    }
    for (int x = 1; x <= 50 && y >= 2 && y <= 99; ++x) EXPECT_FALSE(IsBackground(turned, x, y)) << x << ", " << y;
  }
  // Counter-clockwise: the top right corner comes to the top left of the picture.
  EXPECT_EQ(turned.pixel(1, 1), qRgb(0, 255, 0));
  EXPECT_EQ(turned.pixel(50, 100), qRgb(255, 255, 255));
}

TEST(PicEditServicesTest, EighthTurnFillsTheCornersAndCancelGivesNothing) {
  QImage source(100, 100, QImage::Format_ARGB32);
  source.fill(Qt::white);
  const QImage turned = TurnPictureWithRadian(source, ChangeAngleToRadian(45), true, kBackground);
  ASSERT_EQ(turned.size(), QSize(142, 142));
  for (const QPoint corner : {QPoint(0, 0), QPoint(141, 0), QPoint(0, 141), QPoint(141, 141)})
    EXPECT_TRUE(IsBackground(turned, corner.x(), corner.y()));
  EXPECT_EQ(turned.pixel(71, 71), qRgb(255, 255, 255));

  const QImage kept = TurnPictureWithRadian(source, ChangeAngleToRadian(45), false, kBackground);
  EXPECT_EQ(kept.size(), QSize(100, 100));
  EXPECT_TRUE(IsBackground(kept, 0, 0));

  std::atomic<bool> cancel{true};
  EXPECT_TRUE(TurnPictureWithRadian(source, 1, true, kBackground, &cancel).isNull());
}

TEST(PicEditServicesTest, HsvChangesAreWrappedClampedAndOpaque) {
  QImage picture(4, 1, QImage::Format_ARGB32);
  picture.setPixel(0, 0, qRgb(255, 0, 0));
  picture.setPixel(1, 0, qRgba(200, 100, 50, 255));
  picture.setPixel(2, 0, qRgba(40, 200, 90, 100));
  picture.setPixel(3, 0, qRgb(128, 128, 128));

  QImage shifted = picture;
  ChangeColorHSV(shifted, 1.25f, 1, 1);
  EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 0, 0)) << "the caller's picture is its own";
  EXPECT_NEAR(QColor(shifted.pixel(0, 0)).hsvHueF(), 0.25, 0.005);
  EXPECT_EQ(qAlpha(shifted.pixel(2, 0)), 255);
  EXPECT_EQ(shifted.pixel(3, 0), qRgb(128, 128, 128)) << "grey has no hue to shift";

  QImage grey = picture;
  ChangeColorHSV(grey, 0, 0, 1);
  for (int x = 0; x < 4; ++x) {
    const QRgb pixel = grey.pixel(x, 0);
    EXPECT_TRUE(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel)) << x;
  }

  QImage bright = picture;
  ChangeColorHSV(bright, 0, 1, 2);
  EXPECT_EQ(QColor(bright.pixel(1, 0)).value(), 255);

  QImage untouched = picture;
  std::atomic<bool> cancel{true};
  ChangeColorHSV(untouched, 0.5f, 1, 1, &cancel);
  EXPECT_EQ(untouched, picture);
}

TEST(PicEditServicesTest, RgbOffsetsAreClampedAndOpaque) {
  QImage picture(2, 1, QImage::Format_ARGB32);
  picture.setPixel(0, 0, qRgba(250, 10, 100, 80));
  picture.setPixel(1, 0, qRgb(0, 128, 255));
  ChangeColorRGB(picture, 10, -20, 5);
  EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 0, 105));
  EXPECT_EQ(picture.pixel(1, 0), qRgb(10, 108, 255));
}
