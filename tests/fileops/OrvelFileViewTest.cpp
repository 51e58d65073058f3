/*
 * Checks the pictures drawn for file cells and the sizes they are laid out with. GetImgView takes
 * settings, an item and a load flag, has the cell painted by the default painter or by an
 * installed FileCellService, and returns an image whose pixels are probed here. A fixed icon
 * source makes the position of the icon visible by colour. The last test follows the text size
 * from the service, through the main thread's reads, to worker threads.
 */
#include "fileops/OrvelFileView.h"
#include "core/MainThread.h"
#include "files/OrvelFile.h"

#include "support/LoggedRows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The panels' cell as a test scripts it: its painting and its two text sizes.
class FakeCell : public FileCellService {
 public:
  // Empty unless a test sets it; the base class then does the painting.
  std::function<void(QImage& picture, const OrvelFileViewSettings& settings, bool loadNow)> paint;
  int64_t plainSize = 0;
  int64_t pickupSize = 0;
  // Asks that came from a thread other than the main one (a service is the main thread's).
  mutable std::atomic<int> offMainThread{0};

  bool IsAvailable() const override { return true; }
  void PaintCell(QImage& picture, const OrvelFileViewSettings& settings, OrvelFile& item, bool loadNow) override {
    paint ? paint(picture, settings, loadNow) : FileCellService::PaintCell(picture, settings, item, loadNow);
  }
  int64_t TextSize(bool isPickup) const override {
    if (!MainThread::IsMainThread()) ++offMainThread;
    return isPickup ? pickupSize : plainSize;
  }
};

// Every icon is a solid red square, so the cell shows where it went.
class OrvelFileViewTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so item_ already holds the path when the file is
  // written.
  OrvelFileViewTest() {
    std::ofstream(temp_.Path() / "photo.jpg") << "x";
    OrvelFile::SetIconSource([](const fs::path&, const QSize& size) {
      QImage icon(size, QImage::Format_ARGB32_Premultiplied);
      icon.fill(Qt::red);
      return icon;
    });
  }
  ~OrvelFileViewTest() override {
    // The icon source is static and would otherwise carry over into later tests.
    OrvelFile::SetIconSource(nullptr);
  }

  static OrvelFileViewSettings Settings(int64_t width, int64_t height, int64_t imgSize, double scale) {
    OrvelFileViewSettings settings(width, height, imgSize);
    settings.Scale = scale;
    return settings;
  }

  // Has to stay above item_, whose initialiser reads this folder's path; members are built in the
  // order they are declared.
  TestSupport::ScopedTempDir temp_;
  std::shared_ptr<OrvelFile> item_ = MakeFile<OrvelFile>(temp_.Path() / "photo.jpg");
};

TEST_F(OrvelFileViewTest, DefaultCellIsTheIconFittedIntoTheCentredSquare) {
  const QImage cell = OrvelFileView::GetImgView(Settings(100, 60, 0, 2.0), item_, true);
  ASSERT_EQ(cell.size(), QSize(200, 120));
  EXPECT_EQ(cell.devicePixelRatio(), 2.0);
  EXPECT_EQ(cell.format(), QImage::Format_ARGB32_Premultiplied);
  // The automatic 49-point square (60 - 11 high) in the middle: red inside, transparent
  // beside it.
  EXPECT_EQ(cell.pixelColor(100, 60), QColor(Qt::red));
  // At scale 2.0 the 49 points are 98 pixels, centred in 200 by 120: x runs from 51 to 149 and y
  // from 11 to 109. The point 54,14 is just inside the corner, while 48 and 152 fall just outside
  // the sides.
  EXPECT_EQ(cell.pixelColor(54, 14), QColor(Qt::red));
  EXPECT_EQ(cell.pixelColor(48, 60).alpha(), 0);
  EXPECT_EQ(cell.pixelColor(152, 60).alpha(), 0);

  // A picture size that fits is kept.
  const QImage small = OrvelFileView::GetImgView(Settings(100, 100, 20, 1.0), item_, false);
  // Twenty points centred in 100 cover 40 to 60. The automatic square would be far larger and
  // would have coloured x = 35 as well.
  EXPECT_EQ(small.pixelColor(50, 50), QColor(Qt::red));
  EXPECT_EQ(small.pixelColor(35, 50).alpha(), 0);
}

TEST_F(OrvelFileViewTest, SelectedItemIsDrawnOnAHighlight) {
  OrvelFile::SetIconSource([](const fs::path&, const QSize& size) {
    QImage icon(size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);  // an icon with room around its shape
    return icon;
  });
  // Taken before the item is selected, since both pictures use the same item. The transparent icon
  // leaves the centre empty, so whatever shows there afterwards is the highlight.
  const QImage plain = OrvelFileView::GetImgView(Settings(40, 40, 0, 1.0), item_, true);
  item_->SetSelect(true);
  const QImage selected = OrvelFileView::GetImgView(Settings(40, 40, 0, 1.0), item_, true);
  EXPECT_EQ(plain.pixelColor(20, 20).alpha(), 0);
  EXPECT_GT(selected.pixelColor(20, 20).alpha(), 0);
}

TEST_F(OrvelFileViewTest, NilItemOrEmptySizeGivesNoPicture) {
  EXPECT_TRUE(OrvelFileView::GetImgView(Settings(92, 86, 0, 1.0), nullptr, true).isNull());
  EXPECT_TRUE(OrvelFileView::GetImgView(Settings(0, 86, 0, 1.0), item_, true).isNull());
  // The size in points is fine here, but at scale 0.001 it comes to 0.092 by 0.086 pixels, which
  // leaves nothing to draw on.
  EXPECT_TRUE(OrvelFileView::GetImgView(Settings(92, 86, 0, 0.001), item_, true).isNull());
}

TEST_F(OrvelFileViewTest, InstalledPainterDrawsTheCellAndItsFailuresAreLogged) {
  // Starts as true so that the later false proves both that the painter ran and that
  // GetDefaultImgView does not ask for immediate loading.
  bool sawLoadNow = true;
  auto fake = std::make_shared<FakeCell>();
  fake->paint = [&](QImage& picture, const OrvelFileViewSettings& settings, bool loadNow) {
    sawLoadNow = loadNow;
    EXPECT_EQ(settings.ImgSize(), settings.MaxImgSize());
    picture.fill(Qt::blue);
  };
  const ServiceScope scope = FileCellService::Install(fake);
  const QImage cell = OrvelFileView::GetDefaultImgView(30, 20, item_);
  EXPECT_FALSE(sawLoadNow);
  ASSERT_FALSE(cell.isNull());
  // Compared in points, because GetDefaultImgView takes no scale and the pixel count depends on
  // the one it uses.
  EXPECT_EQ(cell.deviceIndependentSize(), QSizeF(30, 20));
  EXPECT_EQ(cell.pixelColor(0, 0), QColor(Qt::blue));

  TestSupport::LoggedRows log;
  fake->paint = [](QImage&, const OrvelFileViewSettings&, bool) { throw std::runtime_error("broken"); };
  // An exception from the painter does not reach the caller: it gets a null picture, and the text
  // of the exception goes into one log row.
  EXPECT_TRUE(OrvelFileView::GetImgView(Settings(30, 20, 0, 1.0), item_, true).isNull());
  EXPECT_EQ(log.Take(), QStringList{QStringLiteral("!OFView|Err@ImgView: Exception:RuntimeException;broken")});
}

// A service belongs to the main thread: a worker gets the sizes the main thread last read.
TEST_F(OrvelFileViewTest, WorkersReadTheTextSizeTheMainThreadLastRead) {
  auto cell = std::make_shared<FakeCell>();
  cell->plainSize = 9;
  cell->pickupSize = 21;
  const ServiceScope scope = FileCellService::Install(cell);
  // Reads both sizes on the main thread, so the workers below find the pickup size as well as the
  // plain one.
  OrvelFileViewSettings::RefreshTextSize();
  const auto onWorker = [](bool pickup) {
    int64_t textSize = -1;
    int64_t imgSize = -1;
    // The settings are made inside the thread so that their sizes are read there. Joining at once
    // makes the results ready to return, and -1 would show a value that was not set.
    std::thread([&] {
      OrvelFileViewSettings settings(100, 100, 0);
      settings.isPickup = pickup;
      textSize = settings.TextSize();
      imgSize = settings.ImgSize();
    }).join();
    return std::pair(textSize, imgSize);
  };
  // The picture gets the cell's 100 less the text size and a further 11: 100 - 9 - 11 = 80, and
  // 100 - 21 - 11 = 68 for pickup.
  EXPECT_EQ(onWorker(false), (std::pair<int64_t, int64_t>(9, 80)));
  EXPECT_EQ(onWorker(true), (std::pair<int64_t, int64_t>(21, 68)));

  // The styles changed: the main thread's next read passes the new size on.
  cell->plainSize = 13;
  const OrvelFileViewSettings onMain(100, 100, 0);
  // This read does more than check the value: it also stores 13 for the workers, whose picture
  // size then becomes 100 - 13 - 11 = 76.
  EXPECT_EQ(onMain.TextSize(), 13);
  EXPECT_EQ(onWorker(false), (std::pair<int64_t, int64_t>(13, 76)));
  // Right numbers alone would not show where they came from; the zero proves that no worker asked
  // the service itself.
  EXPECT_EQ(cell->offMainThread.load(), 0);
}

}  // namespace
