/*
 * Tests the preview balloon from two sides: the loader called directly on the test's thread, and
 * the viewer, whose loads run on a worker while the test pumps events. The fake file supplies the
 * pictures and logs each request, so a test can check which sources were asked, at what size, and
 * what then appears. Where timing matters, the file is held inside Preview: the test waits until
 * the load has entered, acts on the viewer, then releases it. The last test runs a separate
 * program, because the end of a process can only be judged from outside.
 */
#include "BallonTestFile.h"
#include "support/TestSupport.h"
#include "tasks/TaskWaitRun.h"
#include "widgets/BallonPreviewLoad.h"
#include "widgets/BallonViewer.h"
#include "widgets/ProgressWheel.h"

#include <QCoreApplication>
#include <QProcess>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

QImage Flat(int width, int height, QColor colour) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  picture.fill(colour);
  return picture;
}

using WidgetsTest::FakeFile;

// File() only names a.png and never creates it: whether the target exists is answered by the
// fake's own flag, not by the disk.
class BalloonPreview : public ::testing::Test {
 protected:
  TestSupport::ScopedTempDir dir;
  std::shared_ptr<FakeFile> Folder() { return std::make_shared<FakeFile>(dir.Path()); }
  std::shared_ptr<FakeFile> File() { return std::make_shared<FakeFile>(dir.Path() / "a.png"); }
  // The request number 1 equals the shared counter's value 1, so the load counts as current. A
  // load is stale once the counter has moved on, as the last case of the next test but one shows
  // with 1 against 2.
  static std::shared_ptr<BallonPreviewLoad> Load(std::shared_ptr<OrvelFile> file, double factor = 1.0) {
    return std::make_shared<BallonPreviewLoad>(nullptr, std::move(file), factor, 1,
                                               std::make_shared<std::atomic<uint64_t>>(1));
  }
};

TEST_F(BalloonPreview, LayoutAndLoadSize) {
  BallonViewer viewer;
  EXPECT_EQ(viewer.size(), QSize(284, 224));
  EXPECT_EQ(viewer.GetContentRect(), (Coordinates::sRect{12, 0, 272, 224}));
  // The spinner is centred on the whole window, pointer strip included: 118 + 24 = 142 is half of
  // 284, and 88 + 24 = 112 is half of 224.
  EXPECT_EQ(viewer.PWWait()->geometry(), QRect(118, 88, 48, 48));
  EXPECT_EQ(viewer.LoadSize(), 212);
}

TEST_F(BalloonPreview, AFolderTriesFolderPreviewThenThumbnailThenIcon) {
  // The fake's pictures are all null here, so every source fails and the whole chain is logged in
  // order.
  auto folder = Folder();
  Load(folder)->PrLoadPreview(212);
  EXPECT_EQ(folder->Calls(), QStringList({"PreviewFolder 212x212", "Preview 212x212 1", "Icon 212 1"}));

  // A thumbnail that is found ends the chain, so Icon is not asked.
  auto file = File();
  file->thumbnail = Flat(10, 10, Qt::red);
  Load(file)->PrLoadPreview(212);
  EXPECT_EQ(file->Calls(), QStringList({"Preview 212x212 1"}));

  // At scale factor 2 the icon gets the factor a second time.
  auto sharp = File();
  Load(sharp, 2.0)->PrLoadPreview(425);
  // Preview gets the 425 unchanged, while Icon gets 425 * 2 = 850.
  EXPECT_EQ(sharp->Calls(), QStringList({"Preview 425x425 1", "Icon 850 1"}));

  // A missing target, a size of 0 or less, or a stale request load nothing.
  auto missing = std::make_shared<FakeFile>(dir.Path() / "gone.png", false);
  Load(missing)->PrLoadPreview(212);
  EXPECT_TRUE(missing->Calls().isEmpty());
  auto zero = File();
  Load(zero)->PrLoadPreview(0);
  EXPECT_TRUE(zero->Calls().isEmpty());
  // There is no log to check for a null file; the call just has to return.
  Load(nullptr)->PrLoadPreview(212);
  auto stale = File();
  BallonPreviewLoad(nullptr, stale, 1.0, 1, std::make_shared<std::atomic<uint64_t>>(2)).PrLoadPreview(212);
  EXPECT_TRUE(stale->Calls().isEmpty());
}

TEST_F(BalloonPreview, ShowsTheSpinnerThenThePictureFitted) {
  BallonViewer viewer;
  auto file = File();
  file->thumbnail = Flat(400, 100, Qt::red);
  viewer.ShowPreview(file);
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_TRUE(viewer.PWWait()->isVisible());
  EXPECT_EQ(viewer.PreviewTarget(), file);
  ASSERT_TRUE(PumpUntil([&] { return !viewer.PreviewImg().isNull(); }));
  EXPECT_FALSE(viewer.PWWait()->isVisible());
  EXPECT_TRUE(BallonViewer::Background());

  // The sampled positions are image pixels, which match widget coordinates only at a device pixel
  // ratio of 1.
  const QImage shot = viewer.grab().toImage();
  const QColor body = viewer.BGColor();
  // 400 x 100 shrinks by 272 / 400 = 0.68 to 272 x 68, and (224 - 68) / 2 = 78 is its top, so it
  // covers rows 78 to 145. The samples stay a few rows off the edges, where scaling may blend
  // colours.
  EXPECT_EQ(shot.pixelColor(140, 80), QColor(Qt::red));  // drawn 272 x 68 at (12, 78)
  EXPECT_EQ(shot.pixelColor(140, 143), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(140, 75), body);
  EXPECT_EQ(shot.pixelColor(140, 149), body);

  // A small picture keeps its size, centred.
  auto small = File();
  small->thumbnail = Flat(100, 50, Qt::blue);
  viewer.ShowPreview(small);
  EXPECT_TRUE(viewer.PWWait()->isVisible());
  // This wait relies on ShowPreview clearing the former picture; if the red one stayed, the wait
  // would end at once and the blue samples would fail.
  ASSERT_TRUE(PumpUntil([&] { return !viewer.PreviewImg().isNull(); }));
  const QImage second = viewer.grab().toImage();
  // Centred in the content rect, not the window: left is 12 + (272 - 100) / 2 = 98 and top is (224
  // - 50) / 2 = 87, so the picture covers columns 98 to 197 and rows 87 to 136.
  EXPECT_EQ(second.pixelColor(99, 88), QColor(Qt::blue));
  EXPECT_EQ(second.pixelColor(196, 135), QColor(Qt::blue));
  EXPECT_EQ(second.pixelColor(96, 88), body);
  EXPECT_EQ(second.pixelColor(99, 139), body);
}

TEST_F(BalloonPreview, ALoadSupersededByANewerShowPreviewIsDropped) {
  BallonViewer viewer;
  auto first = File();
  first->thumbnail = Flat(20, 20, Qt::red);
  first->blockPreview = true;
  auto skipped = File();
  skipped->thumbnail = Flat(20, 20, Qt::green);
  auto last = File();
  last->thumbnail = Flat(30, 30, Qt::blue);

  // The first load must be inside Preview before the next requests come. Otherwise it could be
  // stale before it starts, and its log would be empty instead of holding one call.
  viewer.ShowPreview(first);
  first->WaitEntered();  // the first load is running
  viewer.ShowPreview(skipped);
  viewer.ShowPreview(last);
  first->Release();
  ASSERT_TRUE(PumpUntil([&] { return !viewer.PreviewImg().isNull(); }));
  // The sizes tell the results apart: 20 x 20 would be the first or the skipped picture, 30 x 30
  // is the last.
  EXPECT_EQ(viewer.PreviewImg().size(), QSize(30, 30));
  EXPECT_TRUE(skipped->Calls().isEmpty());  // stale before it started
  EXPECT_EQ(first->Calls(), QStringList({"Preview 212x212 1"}));

  // Nothing else arrives later.
  PumpFor(100);
  EXPECT_EQ(viewer.PreviewImg().size(), QSize(30, 30));
}

TEST_F(BalloonPreview, NoPictureKeepsTheSpinner) {
  BallonViewer viewer;
  auto nothing = File();
  auto missing = std::make_shared<FakeFile>(dir.Path() / "gone.png", false);
  viewer.ShowPreview(missing);
  viewer.ShowPreview(nothing);
  // Two calls mean that Preview and then Icon were asked and the chain is at its end. The pumping
  // after it gives a wrongly delivered result time to show up.
  ASSERT_TRUE(PumpUntil([&] { return nothing->Calls().size() == 2; }));
  PumpFor(100);
  EXPECT_TRUE(viewer.PreviewImg().isNull());
  EXPECT_TRUE(viewer.PWWait()->isVisible());
}

// The balloon's time to hide counts from when its load ends, never from when it appeared: a
// slow load must not take the balloon away before (or as) its picture shows.
TEST_F(BalloonPreview, TheTimeToHideCountsFromTheEndOfTheLoad) {
  struct Case {
    const char* name;
    QImage thumbnail;
    bool pictureShown;
  };
  // Both outcomes must start the timer: if a load without a picture did not, that balloon would
  // never hide.
  const Case cases[] = {
      {"a picture comes", Flat(20, 20, Qt::red), true},
      {"no picture is found", QImage(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BallonViewer viewer;
    viewer.AutoHideSeconds = 0.3;
    auto file = File();
    file->thumbnail = c.thumbnail;
    file->blockPreview = true;
    viewer.SetPoint(300, 300, false);
    viewer.ShowPreview(file);
    file->WaitEntered();  // loading
    // SetPoint was also called before the load, so this shows too that no timer from that call is
    // left running.
    EXPECT_FALSE(viewer.AutoHideRunner) << "the time runs while the picture is still coming";
    // Placed again meanwhile: the time is still held.
    viewer.SetPoint(310, 300, false);
    EXPECT_FALSE(viewer.AutoHideRunner);
    EXPECT_TRUE(viewer.isVisible());
    file->Release();
    ASSERT_TRUE(PumpUntil([&] { return viewer.AutoHideRunner != nullptr; }));
    // Checked as soon as the timer is seen, so a picture that was found must be in place by then.
    EXPECT_EQ(!viewer.PreviewImg().isNull(), c.pictureShown);
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_TRUE(PumpUntil([&] { return !viewer.isVisible(); }));
  }
}

// A user quitting while a preview loads: the loader's worker must be stopped and joined while
// the application object goes, never left running into the process's teardown.
TEST(BalloonQuit, QuittingWhileAPreviewLoadsStopsTheLoaderWithTheApplication) {
  // The probe's settings and caches stay in folders of this test.
  TestSupport::ScopedTempDir config("XDG_CONFIG_HOME"), cache("XDG_CACHE_HOME"), data("XDG_DATA_HOME"),
      runtime("XDG_RUNTIME_DIR");
  // The child process inherits this environment, so the folders above have to be set up before it
  // starts.
  QProcess probe;
  probe.start(QStringLiteral(ORVEL_BALLOON_EXIT_PROBE), {});
  ASSERT_TRUE(probe.waitForFinished(60000)) << "the probe hangs at quit";
  // The exit status tells a crash from a probe that ended by itself and reports its finding
  // through the exit code.
  EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << probe.readAllStandardError().toStdString();
  EXPECT_EQ(probe.exitCode(), 0) << "the loader outlived the application object";
}

}  // namespace
