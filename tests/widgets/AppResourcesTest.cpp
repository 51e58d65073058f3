/*
 * Tests the picture accessors of AppResources, first against a fake opener and then against the
 * shipped pictures. The fixture's opener counts requests by name and can fail or replace a
 * picture, so the tests can tell a kept picture from one opened again. Successful opens are kept
 * and shared, while failed ones are tried again on a later call. Status icons are put together
 * from a picture and a mask, each opened under its own name. The last two tests use the real
 * pictures, one of them in a child process.
 */
#include "widgets/AppResources.h"

#include "core/Exceptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace {

// An opener that counts opens by name and fails the names in `failing`.
class AppResourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The opener captures this fixture, so it must not outlive the test. Tests also expect a first
    // open of pictures that an earlier test in the same process may have fetched, so nothing kept
    // from before may survive the change of opener.
    AppResources::SetOpener([this](const QString& name) {
      // Counted before the failure check, so failed attempts show up in the totals too.
      ++opens[name];
      // Failure wins over a picture set in `pictures`; a test that wants its own picture after a
      // failure has to clear `failing` first.
      if (failing.count(name)) return QImage();
      const auto made = pictures.find(name);
      if (made != pictures.end()) return made->second;
      // The default picture is deliberately in a format other than the one the accessors return,
      // so the format checks prove that a conversion took place.
      QImage picture(4, 4, QImage::Format_RGB32);
      picture.fill(Qt::red);
      return picture;
    });
  }
  // Removes the opener before the maps it refers to are destroyed.
  void TearDown() override { AppResources::SetOpener(nullptr); }

  std::map<QString, int> opens;
  std::set<QString> failing;
  std::map<QString, QImage> pictures;
};

TEST_F(AppResourcesTest, APictureIsOpenedOnceAndShared) {
  const QImage first = AppResources::PicAbout();
  const QImage second = AppResources::PicAbout();
  ASSERT_FALSE(first.isNull());
  // Equal cache keys mean that both images share the same pixel data; two separate opens of the
  // same picture would give different keys.
  EXPECT_EQ(first.cacheKey(), second.cacheKey());
  EXPECT_EQ(first.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(opens[QStringLiteral("PicAbout")], 1);
}

TEST_F(AppResourcesTest, AFailedOpenIsTriedAgainUntilItSucceeds) {
  failing.insert(QStringLiteral(" PicLock.png"));
  EXPECT_TRUE(AppResources::PicLock().isNull());
  EXPECT_TRUE(AppResources::PicLock().isNull());
  // Two calls, two attempts: the null result was not kept as if it were the picture.
  EXPECT_EQ(opens[QStringLiteral(" PicLock.png")], 2);

  failing.clear();
  const QImage opened = AppResources::PicLock();
  EXPECT_FALSE(opened.isNull());
  EXPECT_EQ(AppResources::PicLock().cacheKey(), opened.cacheKey());
  // Two failures and one success make three; the fourth call is served from the kept picture.
  EXPECT_EQ(opens[QStringLiteral(" PicLock.png")], 3);
}

TEST_F(AppResourcesTest, TheIconOpenedAheadIsWaitedForAndNotOpenedAgain) {
  AppResources::OpenPicIconAhead();
  AppResources::OpenPicIconAhead();  // on its way already: no second open
  // Waits for the open already under way. The counts are read only after this call, because the
  // opener writes to a map without a lock and may still be running before it.
  const QImage icon = AppResources::PicIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(AppResources::PicIcon().cacheKey(), icon.cacheKey());
  EXPECT_EQ(opens[QStringLiteral("PicIcon")], 1);
  AppResources::OpenPicIconAhead();  // open already: nothing
  EXPECT_EQ(AppResources::PicIcon().cacheKey(), icon.cacheKey());
  EXPECT_EQ(opens[QStringLiteral("PicIcon")], 1);
}

TEST_F(AppResourcesTest, AnIconThatFailedToOpenAheadIsOpenedAgainByTheNextCall) {
  // Has to be set before the open is started, since the opener looks at the set while it runs.
  failing.insert(QStringLiteral("PicIcon"));
  AppResources::OpenPicIconAhead();
  // Takes over the failed result and does not retry at once. That is why the total below is 2, one
  // attempt ahead and one by the second call, and not 3.
  EXPECT_TRUE(AppResources::PicIcon().isNull());
  failing.clear();
  EXPECT_FALSE(AppResources::PicIcon().isNull());
  EXPECT_EQ(opens[QStringLiteral("PicIcon")], 2);
}

// The leading spaces and the missing extensions are part of the names. Trimming them or adding an
// extension would ask the opener for something else.
TEST_F(AppResourcesTest, NamesAreOpenedExactlyAsStored) {
  const std::vector<std::pair<QImage (*)(), QString>> table = {
      {&AppResources::PicLock, QStringLiteral(" PicLock.png")},
      {&AppResources::PicUnLock, QStringLiteral(" PicUnLock.png")},
      {&AppResources::PicIcon, QStringLiteral("PicIcon")},
      {&AppResources::PicTbBack, QStringLiteral("PicTbBack")},
      {&AppResources::PicTbPrev, QStringLiteral("PicTbPrev")},
      {&AppResources::PicTbSingle, QStringLiteral("PicTbSingle")},
      {&AppResources::PicTbMulti, QStringLiteral("PicTbMulti")},
      {&AppResources::OrvelFilePicSearch, QStringLiteral("PicSearch.png")},
      {&AppResources::RenamerUI_ImgWarnMask, QStringLiteral("warn_mask.png")},
  };
  for (const auto& [accessor, name] : table) {
    accessor();
    // Looking up a name that was never requested adds it with a count of 0, so a wrong name fails
    // here.
    EXPECT_EQ(opens[name], 1) << name.toStdString();
  }
  // Equal sizes show that no accessor tried a second spelling besides the listed one.
  EXPECT_EQ(opens.size(), table.size());
}

TEST_F(AppResourcesTest, AStatusIconTakesItsMaskAsTransparencyOnce) {
  // The mask is 3 x 1 while the icon is 4 x 4, so one picture covers black, white, grey and the
  // part the mask does not reach.
  QImage mask(3, 1, QImage::Format_RGB32);
  mask.setPixel(0, 0, qRgb(0, 0, 0));
  mask.setPixel(1, 0, qRgb(255, 255, 255));
  mask.setPixel(2, 0, qRgb(128, 128, 128));
  pictures[QStringLiteral("warn_mask.png")] = mask;

  QImage icon;
  // Repeated calls must return the finished icon. If the mask were multiplied in again each time,
  // the grey pixel would sink below the 127 expected later.
  for (int i = 0; i < 5; ++i) icon = AppResources::RenamerUI_ImgWarn();
  EXPECT_EQ(opens[QStringLiteral("warn.png")], 1);
  EXPECT_EQ(opens[QStringLiteral("warn_mask.png")], 1);
  EXPECT_EQ(icon.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 255);
  EXPECT_EQ(qAlpha(icon.pixel(1, 0)), 0);
  // Alpha is the inverse of the mask's brightness: black 0 gives 255, white 255 gives 0, and grey
  // 128 gives 255 - 128 = 127.
  EXPECT_EQ(qAlpha(icon.pixel(2, 0)), 127);
  EXPECT_EQ(qAlpha(icon.pixel(0, 1)), 255) << "outside the mask the picture stays opaque";
  EXPECT_EQ(qRed(icon.pixel(0, 0)), 255);
}

TEST_F(AppResourcesTest, AStatusIconWithoutItsPictureThrowsAndKeepsNothing) {
  failing.insert(QStringLiteral("stop.png"));
  // Unlike the plain pictures, which come back null, a status icon throws when its picture cannot
  // be opened.
  EXPECT_THROW(AppResources::RenamerUI_ImgStop(), NilObjectException);
  EXPECT_THROW(AppResources::RenamerUI_ImgStop(), NilObjectException);
  // The second throw came from a new attempt, not from a remembered failure.
  EXPECT_EQ(opens[QStringLiteral("stop.png")], 2);

  failing.clear();
  EXPECT_FALSE(AppResources::RenamerUI_ImgStop().isNull());
  EXPECT_EQ(opens[QStringLiteral("stop.png")], 3);
}

TEST_F(AppResourcesTest, AMissingMaskLeavesTheIconOpaqueAndIsTriedAgain) {
  failing.insert(QStringLiteral("ok_mask.png"));
  // Without its mask the icon is still usable, but this opaque result must not be kept as the
  // finished one.
  EXPECT_EQ(qAlpha(AppResources::RenamerUI_ImgOk().pixel(0, 0)), 255);
  failing.clear();
  // White over the full 4 x 4 makes the icon wholly transparent, so a change in alpha proves that
  // the mask was applied this time.
  pictures[QStringLiteral("ok_mask.png")] = [] {
    QImage white(4, 4, QImage::Format_RGB32);
    white.fill(Qt::white);
    return white;
  }();
  EXPECT_EQ(qAlpha(AppResources::RenamerUI_ImgOk().pixel(0, 0)), 0);
  // Only the mask is opened again; the picture itself was kept from the first call.
  EXPECT_EQ(opens[QStringLiteral("ok.png")], 1);
}

TEST_F(AppResourcesTest, CursorSlotsStayEmpty) {
  // The second round checks that asking once does not fill a slot.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(AppResources::HandCURS().has_value());
    EXPECT_FALSE(AppResources::GravCURS().has_value());
    EXPECT_FALSE(AppResources::CrossCURS().has_value());
  }
}

// Partly transparent pixels count as well, and the scan stops at the first one. A null picture has
// no pixels and gives false.
bool HasTransparency(const QImage& picture) {
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (qAlpha(picture.pixel(x, y)) < 255) return true;
  return false;
}

TEST(AppResourcesShippedTest, EveryShippedPictureAndCursorLoads) {
  // A null opener selects the shipped pictures. There is no fixture here, so the test sets this
  // itself.
  AppResources::SetOpener(nullptr);
  const std::vector<std::pair<const char*, QImage (*)()>> table = {
      {"PicAbout", &AppResources::PicAbout},
      {"PicIcon", &AppResources::PicIcon},
      {"PicLock", &AppResources::PicLock},
      {"PicUnLock", &AppResources::PicUnLock},
      {"OrvelFilePicSearch", &AppResources::OrvelFilePicSearch},
      {"OrvelFilePicNotFound", &AppResources::OrvelFilePicNotFound},
      {"OrvelFilePicComputer", &AppResources::OrvelFilePicComputer},
      {"PicLBRowImg", &AppResources::PicLBRowImg},
      {"PicButtonUp", &AppResources::PicButtonUp},
      {"PicButtonBack", &AppResources::PicButtonBack},
      {"PicButtonPrev", &AppResources::PicButtonPrev},
      {"PicButtonSingle", &AppResources::PicButtonSingle},
      {"PicButtonSingle2", &AppResources::PicButtonSingle2},
      {"PicButtonMulti", &AppResources::PicButtonMulti},
      {"PicButtonMulti2", &AppResources::PicButtonMulti2},
      {"PicTbBack", &AppResources::PicTbBack},
      {"PicTbPrev", &AppResources::PicTbPrev},
      {"PicTbSingle", &AppResources::PicTbSingle},
      {"PicTbMulti", &AppResources::PicTbMulti},
      {"RenamerUI_ImgInfo", &AppResources::RenamerUI_ImgInfo},
      {"RenamerUI_ImgWarn", &AppResources::RenamerUI_ImgWarn},
      {"RenamerUI_ImgStop", &AppResources::RenamerUI_ImgStop},
      {"RenamerUI_ImgOk", &AppResources::RenamerUI_ImgOk},
      {"RenamerUI_ImgInfo16", &AppResources::RenamerUI_ImgInfo16},
      {"RenamerUI_ImgWarn16", &AppResources::RenamerUI_ImgWarn16},
      {"RenamerUI_ImgStop16", &AppResources::RenamerUI_ImgStop16},
      {"RenamerUI_ImgOK16", &AppResources::RenamerUI_ImgOK16},
  };
  for (const auto& [name, accessor] : table) {
    const QImage picture = accessor();
    // Stops the whole test, because the pixel checks below mean nothing on a null picture.
    ASSERT_FALSE(picture.isNull()) << name;
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied) << name;
    // Every shipped picture but the photo and the row background keeps transparent parts.
    if (std::string(name) != "PicAbout" && std::string(name) != "PicLBRowImg") {
      EXPECT_TRUE(HasTransparency(picture)) << name;
    }
  }
  for (const QCursor& cursor : {AppResources::MagnifyLargerCursor(), AppResources::MagnifySmallerCursor()}) {
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
    // Both cursors share one hot spot, so the point being clicked does not shift when one replaces
    // the other.
    EXPECT_EQ(cursor.hotSpot(), QPoint(13, 13));
  }
}

TEST(AppResourcesDeathTest, ShippedPicturesOpenWithoutLoadingAnImagePlugIn) {
  // A process of its own, where no earlier test has loaded a plug-in.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code tells which step failed: 2 when a plug-in was loaded before the first open, 3
  // when a picture did not open, 1 when opening them loaded a plug-in, and 0 when all went well.
  // _Exit ends the child without running destructors or exit handlers.
  EXPECT_EXIT(
      {
        if (!TestSupport::LoadedImagePlugIns().empty()) std::_Exit(2);
        for (const char* name : {"PicIcon", "PicAbout", " PicLock.png", "PicTbBack"})
          if (AppResources::OpenShipped(QString::fromLatin1(name)).isNull()) std::_Exit(3);
        std::_Exit(TestSupport::LoadedImagePlugIns().empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
