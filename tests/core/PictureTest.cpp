/*
 * Checks how pictures are made, refused, tracked and resized. NewMPicture() gives a plain QImage
 * and registers nothing; MPictureRef watches a shared picture without keeping it alive, and
 * MPicMng::Update() takes the records of freed pictures out of the registry. Ids and the registry
 * are state shared between tests, so those that depend on them call ResetForTesting() first. The
 * resizing tests use single-coloured sources, so margins and blending can be read from single
 * pixels.
 */
#include "core/Dictionary.h"
#include "core/Exceptions.h"
#include "core/MPicMng.h"
#include "core/MPictureRef.h"
#include "core/PicUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// QImage stores whole dots per metre, so 72 dpi is held as 2834 or 2835. Rounding brings either
// back to 72, while truncation would turn 2834 into 71.
int Dpi(int dotsPerMeter) { return static_cast<int>(std::lround(dotsPerMeter * 0.0254)); }

QImage Filled(int w, int h, QColor color) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

TEST(MPicMng, NewPictureIsOpaqueWhiteAt72DpiPerFactor) {
  const QImage p = MPicMng::NewMPicture(32, 32, 32, 1, 1);
  EXPECT_EQ(p.size(), QSize(32, 32));
  EXPECT_EQ(p.depth(), 32);
  EXPECT_EQ(p.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(Dpi(p.dotsPerMeterX()), 72);
  EXPECT_EQ(Dpi(p.dotsPerMeterY()), 72);
  EXPECT_EQ(p.pixel(0, 0), qRgba(255, 255, 255, 255));
  EXPECT_EQ(p.pixel(31, 31), qRgba(255, 255, 255, 255));

  const QImage hi = MPicMng::NewMPicture(4, 4, 32, 2, 1);
  EXPECT_EQ(Dpi(hi.dotsPerMeterX()), 144);
  EXPECT_EQ(Dpi(hi.dotsPerMeterY()), 72);
  EXPECT_EQ(MPicMng::NewMPicture(4, 4, 32, 1, 1, true).pixel(2, 2), qRgba(0, 0, 0, 0));

  // A picture a decoder overwrites whole: the same kind, its pixels left unset, the same cap.
  const QImage bare = MPicMng::NewMPictureToOverwrite(2000, 1500);
  EXPECT_EQ(bare.size(), QSize(2000, 1500));
  EXPECT_EQ(bare.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(Dpi(bare.dotsPerMeterX()), 72);
  EXPECT_EQ(Dpi(bare.dotsPerMeterY()), 72);
  // 70000 x 70000 x 4 bytes is about 19.6 GB, far beyond the 1 GiB limit.
  EXPECT_THROW(MPicMng::NewMPictureToOverwrite(70000, 70000), ErrMng::OrvelException);
}

// Cause is the exception type expected inside the OrvelException. It is examined by throwing it
// again, and its presence is asserted first, as rethrowing an empty exception_ptr is undefined.
template <typename Cause>
void ExpectRefused(int64_t w, int64_t h, int64_t depth, const char* message) {
  try {
    MPicMng::NewMPicture(w, h, depth, 1, 1);
    ADD_FAILURE() << message << " was made";
  } catch (const ErrMng::OrvelException& e) {
    EXPECT_EQ(e.Message(), message);
    EXPECT_EQ(e.ErrorNumber(), 0);
    ASSERT_TRUE(e.Cause());
    try {
      std::rethrow_exception(e.Cause());
    } catch (const Cause&) {
      SUCCEED();
    } catch (...) {
      ADD_FAILURE() << message << ": unexpected cause";
    }
  }
}

// Opaque means every pixel: one translucent pixel in the last row is found in either ARGB
// format; a format without alpha is opaque unseen; another alpha format is never judged opaque.
TEST(MPicMng, IsOpaqueLooksAtEveryPixel) {
  QImage lastPixel = Filled(7, 5, Qt::red);
  // Position (6, 4) is the last pixel of 7 x 5, so a scan that stops a row or a pixel early misses
  // it.
  lastPixel.setPixelColor(6, 4, QColor(255, 0, 0, 254));
  struct Case {
    const char* name;
    QImage picture;
    bool opaque;
  };
  const Case cases[] = {
      {"premultiplied, opaque", Filled(7, 5, Qt::red), true},
      {"premultiplied, last pixel translucent", lastPixel, false},
      {"straight, last pixel translucent", lastPixel.convertToFormat(QImage::Format_ARGB32), false},
      {"straight, opaque", Filled(7, 5, Qt::blue).convertToFormat(QImage::Format_ARGB32), true},
      {"no alpha", Filled(7, 5, Qt::red).convertToFormat(QImage::Format_RGB32), true},
      {"other alpha format", Filled(7, 5, Qt::red).convertToFormat(QImage::Format_RGBA8888), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MPicMng::IsOpaque(c.picture), c.opaque);
  }
}

TEST(MPicMng, LargePicturesBehaveAsAnyOther) {
  // Large pictures have a buffer of their own kind; copies, edits and freeing work as usual.
  QImage picture = MPicMng::NewMPicture(2000, 1500, 32, 1, 1);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(picture.pixel(1999, 1499), qRgb(255, 255, 255));
  QImage copy = picture;
  // QImage shares its pixels between copies until one is written to, so this write must give the
  // copy a buffer of its own.
  copy.setPixel(0, 0, qRgb(1, 2, 3));
  EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 255, 255));
  picture.setPixel(5, 5, qRgb(4, 5, 6));
  EXPECT_EQ(picture.pixel(5, 5), qRgb(4, 5, 6));
  EXPECT_EQ(copy.pixel(5, 5), qRgb(255, 255, 255));
  // Lets go of the original; the copy must still own valid pixels.
  picture = QImage();
  EXPECT_EQ(copy.pixel(0, 0), qRgb(1, 2, 3));
}

TEST(MPicMng, RefusalsCarryTheSizeAndACause) {
  ExpectRefused<UnsupportedOperationException>(100, 0, 32, "Cant create new picture: Width=100,Height=0,Depth=32");
  ExpectRefused<UnsupportedOperationException>(-3, 5, 32, "Cant create new picture: Width=-3,Height=5,Depth=32");
  ExpectRefused<UnsupportedOperationException>(10, 10, 8, "Cant create new picture: Width=10,Height=10,Depth=8");
  // 1 GiB is the limit: 16384 x 16384 x 4 bytes is exactly it, one row more is refused.
  ExpectRefused<UnsupportedOperationException>(16384, 16385, 32,
                                               "Cant create new picture: Width=16384,Height=16385,Depth=32");
  // The product 2^80 wraps to 0 in 64 bits and would pass a plain comparison with the limit.
  ExpectRefused<UnsupportedOperationException>(
      int64_t{1} << 40, int64_t{1} << 40, 32, "Cant create new picture: Width=1099511627776,Height=1099511627776,Depth=32");
}

TEST(MPicMng, RegistryStaysEmpty) {
  MPicMng::ResetForTesting();
  for (int i = 0; i < 3; ++i) MPicMng::NewMPicture(2, 2, 32, 1, 1);
  MPicMng::Update();
  EXPECT_TRUE(MPicMng::GetPictures().empty());
  // Releasing an id that was never registered must leave no trace.
  MPicMng::Released(12345);
  EXPECT_FALSE(MPicMng::ReleasedInstExistsForTesting());
  EXPECT_TRUE(MPicMng::GetReleased().empty());
}

TEST(MPictureRef, IdsAndReleaseRecordedOnce) {
  MPicMng::ResetForTesting();
  auto picture = std::make_shared<const QImage>(MPicMng::NewMPicture(7, 5, 32, 1, 1));
  auto first = std::make_shared<MPictureRef>(picture);
  auto second = std::make_shared<MPictureRef>(picture);
  // Ids count the references, not the pictures, and start at 1 after the reset.
  EXPECT_EQ(first->GetId(), 1);
  EXPECT_EQ(second->GetId(), 2);
  EXPECT_EQ(first->Width, 7);
  EXPECT_EQ(first->Height, 5);
  EXPECT_EQ(first->Depth, 32);
  EXPECT_TRUE(first->IsAlive());
  EXPECT_EQ(first->Value(), picture);
  EXPECT_FALSE(first->DestructDate());

  // This was the last owner, so the picture is freed although both references still exist.
  picture.reset();
  EXPECT_FALSE(first->IsAlive());
  const auto released = first->DestructDate();
  ASSERT_TRUE(released);
  EXPECT_FALSE(first->IsAlive());
  // Asking again must return the stored date, not a new reading of the clock.
  EXPECT_EQ(first->DestructDate(), released);
  EXPECT_EQ(first->Value(), nullptr);
  EXPECT_FALSE(MPicMng::ReleasedInstExistsForTesting());  // it was never registered
}

TEST(MPicMng, FreedRecordsLeaveTheRegistryKeptOnlyInDebugMode) {
  for (bool debug : {false, true}) {
    MPicMng::ResetForTesting();
    MPicMng::SetIsDebug(debug);
    auto kept = std::make_shared<const QImage>(MPicMng::NewMPicture(1, 1, 32, 1, 1));
    auto freed = std::make_shared<const QImage>(MPicMng::NewMPicture(1, 1, 32, 1, 1));
    auto keptRef = std::make_shared<MPictureRef>(kept);
    auto freedRef = std::make_shared<MPictureRef>(freed);
    // Registered by hand, because NewMPicture() adds no records.
    MPicMng::RegisterForTesting(keptRef);
    MPicMng::RegisterForTesting(freedRef);
    freed.reset();
    MPicMng::Update();
    // Compares pointers, so the very same record must remain. The released flag below is set in
    // either mode, even when the freed record itself is dropped.
    EXPECT_EQ(MPicMng::GetPictures(), (std::vector<std::shared_ptr<MPictureRef>>{keptRef}));
    EXPECT_TRUE(MPicMng::ReleasedInstExistsForTesting());
    const auto expected = debug ? std::vector<std::shared_ptr<MPictureRef>>{freedRef}
                                : std::vector<std::shared_ptr<MPictureRef>>{};
    EXPECT_EQ(MPicMng::GetReleased(), expected) << debug;
  }
  MPicMng::ResetForTesting();
}

TEST(MPicMng, ToRefArrayKeepsOrderAndNils) {
  auto picture = std::make_shared<const QImage>(MPicMng::NewMPicture(1, 1, 32, 1, 1));
  auto a = std::make_shared<MPictureRef>(picture);
  auto b = std::make_shared<MPictureRef>(picture);
  // A nil becomes a null pointer in its own place, so indexes match the input; an object of
  // another type and a plain number throw.
  EXPECT_EQ(MPicMng::ToRefArray({Variant(b), Variant(), Variant(a)}),
            (std::vector<std::shared_ptr<MPictureRef>>{b, nullptr, a}));
  EXPECT_TRUE(MPicMng::ToRefArray({}).empty());
  EXPECT_THROW(MPicMng::ToRefArray({Variant(std::make_shared<Dictionary>())}), TypeMismatchException);
  EXPECT_THROW(MPicMng::ToRefArray({Variant(int64_t{3})}), TypeMismatchException);
}

TEST(PicUtil, ResizeWithLongSide) {
  const QImage wide = PicUtil::PicUtil_ResizePictureWithLongSide(Filled(1000, 500, Qt::red), 256);
  EXPECT_EQ(wide.size(), QSize(256, 128));
  EXPECT_EQ(wide.pixel(128, 64), qRgb(255, 0, 0));
  // Small pictures are enlarged too: 2 x 256 / 3 is 170.67, rounded to 171.
  EXPECT_EQ(PicUtil::PicUtil_ResizePictureWithLongSide(Filled(3, 2, Qt::red), 256).size(), QSize(256, 171));
  EXPECT_EQ(PicUtil::PicUtil_ResizePictureWithLongSide(Filled(2, 3, Qt::red), 256).size(), QSize(171, 256));
  EXPECT_TRUE(PicUtil::PicUtil_ResizePictureWithLongSide(QImage(), 256).isNull());
  // The short side would be 0.256 and round to 0, a height NewMPicture() refuses as well.
  EXPECT_THROW(PicUtil::PicUtil_ResizePictureWithLongSide(Filled(1000, 1, Qt::red), 256), ErrMng::OrvelException);
}

TEST(PicUtil, ResizeKeepingProportionsLeavesTransparentMargins) {
  const QImage result = PicUtil::PicUtil_ResizePicture(Filled(100, 50, Qt::red), 32, 32, true, 1.0f);
  ASSERT_EQ(result.size(), QSize(32, 32));
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int alpha = qAlpha(result.pixel(x, y));
      // The scale is 32 / 100, so the picture becomes 32 x 16 and the remaining 16 rows are split
      // into 8 above and 8 below.
      if (y >= 8 && y < 24) {
        EXPECT_EQ(result.pixel(x, y), qRgb(255, 0, 0)) << x << "," << y;
      } else {
        EXPECT_EQ(alpha, 0) << x << "," << y;
      }
    }
  }

  // Not enlarged, unlike in the long-side resize: 10 x 10 stays and is centred, (32 - 10) / 2 =
  // 11, so it covers pixels 11 to 20 both ways.
  const QImage small = PicUtil::PicUtil_ResizePicture(Filled(10, 10, Qt::blue), 32, 32, true, 1.0f);
  EXPECT_EQ(qAlpha(small.pixel(10, 15)), 0);
  EXPECT_EQ(small.pixel(11, 11), qRgb(0, 0, 255));
  EXPECT_EQ(small.pixel(20, 20), qRgb(0, 0, 255));
  EXPECT_EQ(qAlpha(small.pixel(21, 15)), 0);
  EXPECT_EQ(qAlpha(small.pixel(15, 21)), 0);

  // A half-transparent source is composed over white inside its area, which stays opaque.
  const QImage glassy = PicUtil::PicUtil_ResizePicture(Filled(10, 10, QColor(0, 0, 0, 128)), 32, 32, true, 1.0f);
  EXPECT_EQ(qAlpha(glassy.pixel(15, 15)), 255);
  // Black at alpha 128 over white leaves 255 - 128 = 127; the tolerance allows for rounding in the
  // blending.
  EXPECT_NEAR(qGray(glassy.pixel(15, 15)), 127, 2);
}

TEST(PicUtil, ResizeWithoutKeepingStretches) {
  const QImage result = PicUtil::PicUtil_ResizePicture(Filled(100, 50, Qt::green), 20, 30, false, 1.0f);
  ASSERT_EQ(result.size(), QSize(20, 30));
  // Opposite corners are both filled, so the 2:1 source was stretched over the 20 x 30 area
  // without margins.
  EXPECT_EQ(result.pixel(0, 0), qRgb(0, 255, 0));
  EXPECT_EQ(result.pixel(19, 29), qRgb(0, 255, 0));
  EXPECT_TRUE(PicUtil::PicUtil_ResizePicture(QImage(), 20, 30, false, 1.0f).isNull());
}

}  // namespace
