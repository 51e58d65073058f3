/*
 * Tests the pictures a file item gives: icon, preview, scaled image and missing-file picture, and
 * which of them are kept for the next call. Most tests replace the icon source with solid squares,
 * so a pixel's colour tells where a picture came from; in the routing tests blue is decoded from
 * the file and green comes from the plug-in. Equal cacheKey values show that the same image was
 * handed out again. The hooks are static and outlive an item, so fixtures or tests that set them
 * also clear them.
 */
#include "files/OrvelFile.h"

#include "FilesTestSupport.h"
#include "core/Clock.h"
#include "core/Graphics.h"
#include "files/FileTypeMng.h"
#include "files/OrvelFilePicNotFound.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelGCDMng.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/NSWorkSpace.h"
#include "support/LoggedRows.h"
#include "support/PipeWatchdog.h"
#include "tasks/AppQuitLocker.h"

#include <gtest/gtest.h>

#include <QImageReader>

#include <malloc.h>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace FilesTest;

// Every icon is a solid square of the asked size; the sizes asked are recorded.
class PicturesTest : public FilesFixture {
 protected:
  PicturesTest() {
    // The source captures this fixture, so the destructor has to remove it before the fixture is
    // gone.
    OrvelFile::SetIconSource([this](const fs::path&, const QSize& size) {
      askedIconSizes.push_back(size.width());
      return Solid(size.width(), size.height(), iconColor);
    });
  }
  ~PicturesTest() override { OrvelFile::SetIconSource(nullptr); }

  std::vector<int> askedIconSizes;
  QColor iconColor = Qt::red;
};

TEST_F(PicturesTest, NotFoundPictureIsOneSharedSquareOf128) {
  const QImage& picture = OrvelFilePicNotFound();
  EXPECT_EQ(picture.size(), QSize(128, 128));
  EXPECT_EQ(OrvelFilePicNotFound().cacheKey(), picture.cacheKey());
}

TEST_F(PicturesTest, IconSizesRoundDownToEightsAndAtLeast12) {
  // 20 goes down to 16 and 100 to 96; 10 would go down to 8 and is raised to the minimum of 12.
  const std::pair<int, int> cases[] = {{16, 16}, {20, 16}, {32, 32}, {100, 96}, {10, 12}};
  for (auto [size, iconSize] : cases) EXPECT_EQ(OrvelFile::IconSize(size), iconSize) << size;
}

TEST_F(PicturesTest, IconIsTheWorkspaceIconFittedAndCentred) {
  const fs::path path = Work("doc.txt");
  WriteText(path, "x");
  auto file = MakeFile(path);
  const QImage icon = file->Icon(100, true);
  ASSERT_EQ(icon.size(), QSize(100, 100));
  // For 100 an icon of 96 is asked and not stretched. The 4 pixels left over give a clear margin
  // of 2 on each side, so the icon covers pixels 2 to 97.
  EXPECT_EQ(askedIconSizes, std::vector<int>{96});
  EXPECT_EQ(qAlpha(icon.pixel(1, 1)), 0);
  EXPECT_EQ(icon.pixel(2, 2), QColor(Qt::red).rgba());
  EXPECT_EQ(icon.pixel(97, 97), QColor(Qt::red).rgba());
  EXPECT_EQ(qAlpha(icon.pixel(98, 98)), 0);

  // With false no icon is made, and the one made just above was not kept for this call.
  EXPECT_TRUE(file->Icon(100, false).isNull());

  // A missing file shows the missing-file picture at the size asked, made or not.
  auto missing = MakeFile(Work("missing.txt"));
  for (bool make : {true, false}) {
    const QImage notFound = missing->Icon(100, make);
    ASSERT_EQ(notFound.size(), QSize(100, 100));
    EXPECT_EQ(notFound.pixel(50, 50), OrvelFilePicNotFound().scaled(100, 100).pixel(50, 50));
    // Guards the comparison above: two clear pixels would be equal as well.
    EXPECT_GT(qAlpha(notFound.pixel(50, 50)), 200);
  }
}

TEST_F(PicturesTest, PreviewCacheIsReusedOnlyWhenItCoversTheRequest) {
  const fs::path path = Work("photo.png");
  WritePicture(path, 400, 300, Qt::blue, "PNG");
  auto file = MakeFile(path);
  const QImage first = file->Preview(128, false, true);
  ASSERT_EQ(first.size(), QSize(128, 128));

  EXPECT_EQ(file->Preview(128, false, true).cacheKey(), first.cacheKey());
  // The cached 128 covers 100 because a larger one is allowed; the next call wants exactly 100 and
  // gets a new image.
  EXPECT_EQ(file->Preview(100, true, true).cacheKey(), first.cacheKey());
  const QImage smaller = file->Preview(100, false, true);
  EXPECT_NE(smaller.cacheKey(), first.cacheKey());
  EXPECT_EQ(smaller.size(), QSize(100, 100));
  // A larger preview is allowed here too, but the cached one is too small for 200, so a new one is
  // made and takes its place.
  const QImage larger = file->Preview(200, true, true);
  EXPECT_EQ(larger.size(), QSize(200, 200));
  EXPECT_TRUE(file->IsPreviewLoaded(200, false));
}

TEST_F(PicturesTest, IsPreviewLoadedTestsTheCachedSize) {
  const fs::path path = Work("photo.png");
  WritePicture(path, 400, 300, Qt::blue, "PNG");
  auto file = MakeFile(path);
  EXPECT_FALSE(file->IsPreviewLoaded());
  // With nothing cached even the smallest size, larger allowed, is not covered.
  EXPECT_FALSE(file->IsPreviewLoaded(1, true));
  file->Preview(128, false, false);
  EXPECT_TRUE(file->IsPreviewLoaded());
  EXPECT_TRUE(file->IsPreviewLoaded(128, false));
  EXPECT_TRUE(file->IsPreviewLoaded(64, true));
  EXPECT_FALSE(file->IsPreviewLoaded(64, false));
  // With true the cached 128 x 128 has to reach both sides asked, 128 and 96; with false both must
  // match exactly, so 96 fails.
  EXPECT_TRUE(file->IsPreviewLoaded(128, 96, true));
  EXPECT_FALSE(file->IsPreviewLoaded(128, 96, false));
  EXPECT_TRUE(file->IsPreviewLoaded(128, 128, false));
  file->ReleaseImg();
  EXPECT_FALSE(file->IsPreviewLoaded());
}

TEST_F(PicturesTest, MissingFileGivesTheNotFoundPictureItselfAndClearsTheCache) {
  const fs::path path = Work("photo.png");
  WritePicture(path, 40, 30, Qt::blue, "PNG");
  auto file = MakeFile(path);
  file->Preview(128, false, false);
  fs::remove(path);
  // The shared picture comes back unscaled. It is not stored as this item's preview, and the
  // preview of the removed file is dropped.
  EXPECT_EQ(file->Preview(128, false, true).cacheKey(), OrvelFilePicNotFound().cacheKey());
  EXPECT_FALSE(file->IsPreviewLoaded());
}

TEST_F(PicturesTest, FileWithoutThumbnailGivesTheIconUncachedAndIsTriedAgain) {
  const fs::path path = Work("notes.orvelunknown");
  WriteText(path, "no picture here");
  auto file = MakeFile(path);
  const QImage icon = file->Preview(128, false, true);
  ASSERT_EQ(icon.size(), QSize(128, 128));
  EXPECT_EQ(icon.pixel(64, 64), QColor(Qt::red).rgba());
  // Storing the icon would make it pass for the preview and stop the later attempt at a real
  // thumbnail.
  EXPECT_FALSE(file->IsPreviewLoaded());
  EXPECT_TRUE(file->Preview(128, false, false).isNull());

  // Once a thumbnail can be made, the next call makes it.
  WritePicture(path, 40, 40, Qt::green, "PNG");
  const QImage thumbnail = file->Preview(128, false, true);
  EXPECT_TRUE(file->IsPreviewLoaded());
  EXPECT_EQ(thumbnail.pixel(64, 64), QColor(Qt::green).rgba());
}

TEST_F(PicturesTest, LargeJpegGivesACentredThumbnailInASquarePreview) {
  const fs::path path = Work("big.jpg");
  WritePicture(path, 4000, 3000, QColor(200, 40, 40), "JPG");
  auto file = MakeFile(path);
  const QImage preview = file->Preview(128, false, false);
  ASSERT_EQ(preview.size(), QSize(128, 128));
  // 128 x 96 in the middle: rows 16 to 111 hold the picture.
  EXPECT_EQ(qAlpha(preview.pixel(64, 15)), 0);
  EXPECT_TRUE(Near(preview.pixel(64, 16), QColor(200, 40, 40)));
  EXPECT_TRUE(Near(preview.pixel(0, 111), QColor(200, 40, 40)));
  EXPECT_EQ(qAlpha(preview.pixel(64, 112)), 0);
  // Given a width and a height, the preview is not padded to the box: at 4:3 the height of 100 is
  // the limit, and 100 x 4 / 3 gives a width of 133.
  EXPECT_EQ(file->Preview(200, 100, false).size(), QSize(133, 100));
}

// Bytes the allocator has handed out and not had back, its own mappings included.
int64_t Allocated() {
  const struct mallinfo2 info = mallinfo2();
  // A large block may be mapped by the allocator on its own and then counts in hblkhd, not in
  // uordblks; without the sum a preview taken from the allocator could go unnoticed.
  return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

TEST_F(PicturesTest, APreviewAnItemHoldsIsMemoryOfItsOwnOutsideTheAllocator) {
  // Released previews then leave the process at once, not kept by the thread that made them.
  const fs::path first = Work("first.jpg");
  const fs::path second = Work("second.jpg");
  WritePicture(first, 1600, 1200, QColor(200, 40, 40), "JPG");
  WritePicture(second, 1600, 1200, QColor(40, 200, 40), "JPG");
  // The readers and caches a first preview sets up are not the preview's.
  auto warm = MakeFile(first);
  ASSERT_FALSE(warm->Preview(512, false, false).isNull());
  warm->ReleasePreview();

  auto file = MakeFile(second);
  const int64_t before = Allocated();
  ASSERT_FALSE(file->Preview(512, false, false).isNull());
  const int64_t bytes = file->PreviewBytes();
  // 512 x 512 pixels of 4 bytes are 1048576 bytes. The limit of half of that below leaves room for
  // small allocations made on the way, but not for the pixels themselves.
  ASSERT_EQ(bytes, 512 * 512 * 4);
  EXPECT_LT(Allocated() - before, bytes / 2);
}

TEST_F(PicturesTest, ImgScalesToTheLongerSideAndCachesOneSize) {
  const fs::path big = Work("big.jpg");
  WritePicture(big, 4000, 3000, Qt::darkGreen, "JPG");
  auto file = MakeFile(big);
  // The longer side becomes 800: 4000 x 3000 is scaled by 0.2 to 800 x 600.
  const QImage img = file->Img(800);
  EXPECT_EQ(img.size(), QSize(800, 600));
  EXPECT_EQ(file->Img(800).cacheKey(), img.cacheKey());
  const QImage other = file->Img(640);
  EXPECT_EQ(other.size(), QSize(640, 480));
  EXPECT_NE(other.cacheKey(), img.cacheKey());

  const fs::path small = Work("small.png");
  WritePicture(small, 400, 300, Qt::darkGreen, "PNG");
  // Smaller pictures are enlarged as well, here from 400 x 300 by 2.
  EXPECT_EQ(MakeFile(small)->Img(800).size(), QSize(800, 600));

  EXPECT_TRUE(MakeFile(Work("missing.png"))->Img(800).isNull());
  const fs::path text = Work("t.txt");
  WritePicture(text, 40, 30, Qt::darkGreen, "PNG");  // a picture, but not by its name
  EXPECT_TRUE(MakeFile(text)->Img(800).isNull());
}

TEST_F(PicturesTest, WhatTheInstalledReadersReadOpensAsAPicture) {
  // Which formats can be read depends on the Qt plug-ins of the machine, and without WebP the
  // picture could not even be written.
  if (!QImageReader::supportedImageFormats().contains("webp")) GTEST_SKIP() << "no WebP reader installed";
  const fs::path webp = Work("photo.webp");
  WritePicture(webp, 40, 30, Qt::darkGreen, "WEBP");
  // The built-in picture test and the file-type layer's agree with the readers.
  for (const bool fileTypeLayer : {false, true}) {
    SCOPED_TRACE(fileTypeLayer);
    if (fileTypeLayer) FileTypeMng::InstallImageFileTest();
    EXPECT_TRUE(BasicFileInfo::FInfo_IsImageFile(webp));
    // With true as second argument the test turns WebP down, although the readers can decode it.
    EXPECT_FALSE(BasicFileInfo::FInfo_IsImageFile(webp, true));
    // A new item for each round, so that no image kept from the first one can answer the second.
    EXPECT_EQ(MakeFile(webp)->Img(80).size(), QSize(80, 60));
  }
  // Takes the installed picture test away again, as later tests share it.
  BasicFileInfo::SetImageFileTest(nullptr);
}

TEST_F(PicturesTest, UnreadablePictureIsNeverDecodedAgain) {
  const fs::path path = Work("broken.jpg");
  WriteText(path, "garbage, not a JPEG");
  auto file = MakeFile(path);
  EXPECT_TRUE(file->Img(100).isNull());
  WritePicture(path, 40, 30, Qt::blue, "JPG");
  // The failure is remembered by the item, not by the path: this one stays empty although the file
  // is now a valid JPEG, while a new item for the same path decodes it.
  EXPECT_TRUE(file->Img(100).isNull());
  EXPECT_FALSE(MakeFile(path)->Img(100).isNull());
}

// A pipe that nobody writes to under a picture's name, as the grid, the preview and the info
// ask for it: its icon, no picture and no properties, at once.
TEST_F(PicturesTest, APipeUnderAPictureNameGivesItsIconAndNothingWaits) {
  const fs::path path = Work("pipe.png");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // In place before the first read, since opening a pipe for reading normally blocks until a
  // writer comes.
  const TestSupport::PipeWatchdog watchdog(path);
  auto file = MakeFile(path);
  const QImage icon = file->Preview(128, false, true);
  ASSERT_EQ(icon.size(), QSize(128, 128));
  EXPECT_EQ(icon.pixel(64, 64), QColor(Qt::red).rgba());
  EXPECT_TRUE(file->Preview(128, false, false).isNull());
  EXPECT_TRUE(file->Img(100).isNull());
  EXPECT_TRUE(file->MetaInfo(QStringLiteral("PixelWidth")).IsNil());
  EXPECT_FALSE(watchdog.Fired()) << "a read waited on the pipe";
}

TEST_F(PicturesTest, PlotIconDrawsOnScreenCoordinatesAndTurnsAboutTheCentre) {
  const fs::path path = Work("doc.txt");
  WriteText(path, "x");
  auto file = MakeFile(path);
  // The icon: left half red, right half blue.
  OrvelFile::SetIconSource([](const fs::path&, const QSize& size) {
    QImage icon = Solid(size.width(), size.height(), Qt::blue);
    // The painter is a temporary and ends with this statement, so it no longer paints on the icon
    // when that is returned.
    QPainter(&icon).fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    return icon;
  });
  const QRgb red = QColor(Qt::red).rgba();
  const QRgb blue = QColor(Qt::blue).rgba();

  QImage canvas = Solid(200, 200, Qt::transparent);
  {
    Graphics g(&canvas);
    file->PlotIcon(g, 0, 0, 64, 0);
  }
  EXPECT_EQ(canvas.pixel(0, 0), red);
  EXPECT_EQ(canvas.pixel(63, 63), blue);
  EXPECT_EQ(qAlpha(canvas.pixel(64, 10)), 0);
  EXPECT_EQ(qAlpha(canvas.pixel(10, 64)), 0);

  // A quarter turn clockwise about (100, 100) takes (0, 0, 64, 64) to (136, 0, 64, 64), the red
  // left half to the top.
  QImage turned = Solid(200, 200, Qt::transparent);
  {
    Graphics g(&turned);
    file->PlotIcon(g, 0, 0, 64, 90);
    g.FillRect(QRectF(190, 190, 10, 10));  // drawing goes on unturned after the icon
  }
  EXPECT_EQ(qAlpha(turned.pixel(10, 10)), 0);
  // The icon's left half, x from 0 to 31, has become the rows y from 0 to 31, so row 10 is red and
  // row 54 blue.
  EXPECT_EQ(turned.pixel(168, 10), red);
  EXPECT_EQ(turned.pixel(168, 54), blue);
  EXPECT_EQ(qAlpha(turned.pixel(130, 10)), 0);
  // Had the turn stayed in force, the square would have landed at x 190 to 200 turned to 0 to 10,
  // and this corner would be clear.
  EXPECT_EQ(qAlpha(turned.pixel(195, 195)), 255);

  QImage missing = Solid(200, 200, Qt::transparent);
  {
    Graphics g(&missing);
    MakeFile(Work("missing"))->PlotIcon(g, 10, 10, 64, 90);
  }
  // With the 90 degrees applied the picture would cover x from 126 to 190 and leave this point
  // clear.
  EXPECT_GT(qAlpha(missing.pixel(42, 50)), 200);  // the not-found picture, unturned
}

TEST_F(PicturesTest, PictResourceCallsOnlyLog) {
  TestSupport::LoggedRows rows;
  auto file = MakeFile(Work("x"));
  file->UpdatePICTResource(QImage());
  EXPECT_FALSE(file->HasPICTResources());
  EXPECT_EQ(rows.Take(), QStringList({
      "!OrvelFile|UpdatePICTResources:このメソッドは未実装です。廃止または実装を提供してください",
      "!OrvelFile|HasPICTResources:このメソッドは未実装です。実装してください"}));
}

// Requests go to a fake plug-in when they qualify; it answers a 10 x 10 green picture.
class RoutingTest : public PicturesTest {
 protected:
  RoutingTest() {
    // Runs in place of the plug-in, on the thread that asks for the preview. It notes the quit
    // locks held at that moment and moves the fake clock on by 1234 microseconds, which gives the
    // logged time a fixed value.
    OrvelGCDMng::SetFire([this](const fs::path&, int, int) {
      ++fires;
      tokensDuringFire = AppQuitLocker::Count();
      clock->Advance(1234);
      return Solid(10, 10, Qt::green);
    });
  }
  ~RoutingTest() override {
    OrvelGCDMng::SetFire(nullptr);
    // One test switches this setting off, so it is put back on for those that follow.
    OrvelFolderMng::SetLoadPreviewWithGCD(true);
  }

  QImage PreviewOn(const fs::path& path, bool worker) {
    auto file = MakeFile(path);
    QImage result;
    // Joined at once, so the references to the local item and result stay valid while the worker
    // uses them.
    if (worker) std::thread([&] { result = file->Preview(64, 64, false); }).join();
    else result = file->Preview(64, 64, false);
    return result;
  }

  std::shared_ptr<Clock::FakeClock> clock = std::make_shared<Clock::FakeClock>(1000);
  // Built from clock and therefore declared after it, as members are initialised in order of
  // declaration.
  Clock::ScopedClock scopedClock{clock};
  int fires = 0;
  // A count cannot be -1, so this value means that the plug-in has not run.
  int tokensDuringFire = -1;
};

TEST_F(RoutingTest, LargeFileOnAWorkerGoesThroughThePlugin) {
  const fs::path path = Work("large.png");
  WritePicture(path, 40, 40, Qt::blue, "PNG");
  // Growing the file appends zero bytes behind the PNG data. It then counts as large, while the
  // picture in it can still be decoded.
  fs::resize_file(path, 40000);
  const int tokensBefore = AppQuitLocker::Count();
  TestSupport::LoggedRows rows;
  const QImage result = PreviewOn(path, true);
  EXPECT_EQ(fires, 1);
  EXPECT_EQ(result.pixel(5, 5), QColor(Qt::green).rgba());
  // One more lock is held while the plug-in works, and it is given back by the time the preview
  // returns.
  EXPECT_EQ(tokensDuringFire, tokensBefore + 1);
  EXPECT_EQ(AppQuitLocker::Count(), tokensBefore);
  EXPECT_EQ(rows.Take(), QStringList({"OrvelFile|GCD start: large.png", "OrvelFile|GCD end : 1.234ms"}));
}

// The file changes while its preview is being made, and the change is found meanwhile: the
// picture of the file as it was is not kept for the file as it is.
TEST_F(RoutingTest, APreviewOfTheFileAsItWasIsNotKept) {
  const fs::path path = Work("large.png");
  WritePicture(path, 40, 40, Qt::blue, "PNG");
  fs::resize_file(path, 40000);
  auto file = MakeFile(path);
  OrvelGCDMng::SetFire([&](const fs::path&, int, int) {
    // A different size makes the change visible to Update even if the modification time were to
    // stay the same.
    fs::resize_file(path, 50000);
    EXPECT_TRUE(file->Update());
    return Solid(10, 10, Qt::green);
  });
  // The caller still gets the picture that was made; it just must not enter the cache.
  std::thread([&] { EXPECT_FALSE(file->Preview(64, true, false).isNull()); }).join();
  EXPECT_FALSE(file->IsPreviewLoaded());

  // This plug-in leaves the file alone, so the preview is kept. It also replaces the one above,
  // which refers to local variables of this test.
  OrvelGCDMng::SetFire([](const fs::path&, int, int) { return Solid(10, 10, Qt::green); });
  std::thread([&] { file->Preview(64, true, false); }).join();
  EXPECT_TRUE(file->IsPreviewLoaded());
}

TEST_F(RoutingTest, OtherRequestsTakeTheDirectPath) {
  const fs::path large = Work("large.png");
  WritePicture(large, 40, 40, Qt::blue, "PNG");
  fs::resize_file(large, 40000);
  const fs::path small = Work("small.png");
  WritePicture(small, 40, 40, Qt::blue, "PNG");
  fs::resize_file(small, 1000);

  struct Case {
    const char* name;
    fs::path path;
    bool worker;
    bool settingOn;
    bool fireBound;
  };
  // Each row breaks just one of the four conditions for the plug-in: a worker thread, a large
  // file, the setting and a bound plug-in. The row without a plug-in has to be last, because the
  // loop does not bind it again.
  const Case cases[] = {
      {"main thread", large, false, true, true},
      {"small file", small, true, true, true},
      {"setting off", large, true, false, true},
      {"no plug-in", large, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrvelFolderMng::SetLoadPreviewWithGCD(c.settingOn);
    if (!c.fireBound) OrvelGCDMng::SetFire(nullptr);
    TestSupport::LoggedRows rows;
    const QImage result = PreviewOn(c.path, c.worker);
    EXPECT_EQ(fires, 0);
    // Blue was decoded from the file itself; the plug-in would have answered green.
    EXPECT_EQ(result.pixel(5, 5), QColor(Qt::blue).rgba());
    EXPECT_TRUE(rows.Take().isEmpty());
  }
}

// Without a test icon source the workspace's icons are used, chosen by the item's kind.
class WorkspaceIconTest : public FilesFixture {
 protected:
  static QImage WorkspaceIcon(const fs::path& item, int size) {
    return CocoaLibMod::NSWorkSpace::sharedWorkspace()->iconForFile(item, QSize(size, size));
  }
};

// Says its file is gone whatever the disk shows.
class GoneFile : public OrvelFile {
 public:
  using OrvelFile::OrvelFile;
  // Overridden to show that the icon is chosen by this virtual method and not by a look at the
  // disk of its own.
  bool Exists() override { return false; }
};

TEST_F(WorkspaceIconTest, IconFollowsTheItemWhenItChangesKindOrGoes) {
  const fs::path path = Work("thing.x");
  WriteText(path, "x");
  auto file = MakeFile(path);
  const QImage asFile = file->Icon(32, true);
  EXPECT_EQ(asFile, WorkspaceIcon(path, 32));
  EXPECT_EQ(file->Icon(32, true), asFile);
  // Fitted and centred like any icon: 96 in 100.
  const QImage large = file->Icon(100, true);
  ASSERT_EQ(large.size(), QSize(100, 100));
  // The 96 pixel icon starts at 2, half of the 4 pixels left over, and is compared pixel by pixel
  // without the margin.
  EXPECT_EQ(large.copy(2, 2, 96, 96), WorkspaceIcon(path, 96));
  EXPECT_TRUE(file->Icon(32, false).isNull());

  // A folder in its place, perhaps on the same inode number, and no Update in between.
  fs::remove(path);
  fs::create_directory(path);
  const QImage asFolder = file->Icon(32, true);
  EXPECT_EQ(asFolder, WorkspaceIcon(path, 32));
  EXPECT_NE(asFolder, asFile);

  fs::remove(path);
  // An item whose file never existed gives the picture to compare with. The item that was a file
  // and then a folder must now show the same, whether or not an icon may be made.
  const QImage notFound = MakeFile(Work("never.x"))->Icon(32, true);
  EXPECT_EQ(file->Icon(32, true), notFound);
  EXPECT_EQ(file->Icon(32, false), notFound);
}

TEST_F(WorkspaceIconTest, ASubclassDecidesWhetherItsFileExists) {
  const fs::path path = Work("there.x");
  WriteText(path, "x");
  const QImage notFound = MakeFile(Work("never.x"))->Icon(32, true);
  // Shows first that the existing file has an icon of its own; otherwise the next check would
  // prove nothing.
  EXPECT_NE(MakeFile(path)->Icon(32, true), notFound);
  EXPECT_EQ(MakeFile<GoneFile>(path)->Icon(32, true), notFound);
}

}  // namespace
