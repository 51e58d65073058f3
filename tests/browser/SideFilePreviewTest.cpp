/*
 * Drives the side preview through its public calls and compares the pixels it ends up holding.
 * Giving the view an item sets a placeholder at once and starts a wait; after the wait a
 * background task makes the final picture and queues it back to the view, so the tests pump the
 * event loop between the two. The fixture's solid colours let sizes and places be read from exact
 * pixel matches. Some tests run the preview tasks directly, or hold the worker with gate tasks to
 * fix the order of deliveries.
 */
#include "browser/SideFilePreview.h"

#include "BrowserTestSupport.h"
#include "ThemeFixture.h"
#include "browser/TSideBarFolderPreview.h"
#include "browser/TSideBarPreview.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "files/ThumbnailMaker.h"
#include "messages/MC.h"
#include "core/Exceptions.h"
#include "panels/OrvelFileViewCell.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "tasks/TaskMng.h"
#include "tasks/TaskWaitRun.h"
#include "themes/OrvelStyleGraphics.h"
#include "viewer/FolderViewerMng.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <future>
#include <mutex>

namespace side_preview_test {

namespace fs = std::filesystem;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;

// Must stay equal to the preview fillColor that SetUp puts in the theme, because pixels are
// compared for exact equality.
const QRgb kBackground = qRgb(0x10, 0x20, 0x30);
const QRgb kIcon = qRgb(0, 200, 0);

// The assertion is fatal only to this helper: on a failed save the calling test is marked failed
// but runs on.
void WritePicture(const fs::path& file, int w, int h, QColor colour) {
  QImage picture(w, h, QImage::Format_RGB32);
  picture.fill(colour);
  ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
}

// The rectangle of pixels of that colour; empty when there are none.
QRect AreaOf(const QImage& picture, QRgb colour) {
  // Starts as a null rectangle, which uniting replaces with the first pixel found. The result is a
  // bounding box, so pixels of other colours inside it do not show.
  QRect area;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) == colour) area |= QRect(x, y, 1, 1);
  return area;
}

// Holds the background manager's worker until released, so that tasks posted meanwhile wait.
class GateTask : public Task {
 public:
  // Releases the worker; later calls do nothing.
  void Open() {
    // A promise accepts its value once and throws on a second try. A test may open the gate itself
    // and again from its exit guard, so the call goes through the once flag.
    std::call_once(once_, [this] { open_.set_value(); });
  }

 protected:
  Variant RunTask(const Variant&) override {
    // Blocks the thread that runs the task, so whoever posts a gate must see that Open is called
    // on every way out of the test.
    opened_.wait();
    return {};
  }

 private:
  std::once_flag once_;
  std::promise<void> open_;
  // Built from open_, so it must be declared after it: members are initialised in the order of
  // declaration.
  std::shared_future<void> opened_{open_.get_future().share()};
};

// A folder whose listing fails.
class BrokenFolder : public OrvelFolder {
 public:
  using OrvelFolder::OrvelFolder;
  // Stands in for a folder that cannot be read, so that the exception arises inside the task that
  // asks for the count.
  int64_t Count() override { throw IOException(QStringLiteral("listing failed")); }
};

// A temporary folder of items, solid green icons, a theme whose preview background is
// 0x102030 with black 12-point text, and thumbnails cached in a temporary folder.
class SideFilePreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fills whatever size is asked for, so the green area in a picture tells both the size
    // requested and where the icon was put.
    OrvelFile::SetIconSource([](const fs::path&, const QSize& size) {
      QImage icon(size, QImage::Format_ARGB32_Premultiplied);
      icon.fill(kIcon);
      return icon;
    });
    ASSERT_TRUE(themes_.Apply(QStringLiteral("side"), {"app.folderView.preview.*fillColor=[&c102030]",
                                                       "app.folderView.preview.*textColor=[&c000000]",
                                                       "app.folderView.preview.*textSize=[12]"}));
    // The background and thumbnail tests take their expected rectangles from this size; tests that
    // need another one resize first.
    view_->resize(250, 180);
  }
  void TearDown() override {
    // Waits for background work before the icon source and the view are taken away, so that no
    // task runs while they go.
    BrowserTest::AwaitBackgroundWork();
    OrvelFile::SetIconSource(nullptr);
    // A static setting, put back so that a test which turned it on does not change the next one.
    FolderViewerMng::ShouldSkipViewNonImgThumb = false;
    delete view_.data();
  }

  fs::path Root() const { return temp_.Path(); }
  std::shared_ptr<OrvelFile> Item(const fs::path& path) { return MakeFile<OrvelFile>(path); }
  fs::path Picture(const char* name, QColor colour, int w = 200, int h = 100) {
    WritePicture(Root() / name, w, h, colour);
    return Root() / name;
  }
  // A folder of count small red pictures.
  fs::path FolderOf(const char* name, int count) {
    fs::create_directories(Root() / name);
    // The number is padded to three digits, so the first picture is p000.png, the name the folder
    // sheet test uses for its lone cell.
    for (int i = 0; i < count; ++i)
      WritePicture(Root() / name / QStringLiteral("p%1.png").arg(i, 3, 10, QLatin1Char('0')).toStdString(), 12, 12,
                   Qt::red);
    return Root() / name;
  }
  // Runs until the view shows a picture other than the one it shows now.
  bool AwaitNewPicture() {
    // The key changes when the image is replaced. Call this straight after SetFile, before the
    // event loop runs, so that the placeholder is what the later picture is compared with.
    const qint64 shown = view_->CurrentImg().cacheKey();
    return PumpUntil([&] { return view_->CurrentImg().cacheKey() != shown; });
  }
  QRgb Centre() const {
    const QImage& picture = view_->CurrentImg();
    return picture.pixel(picture.width() / 2, picture.height() / 2);
  }
  static QStringList Finished(TestSupport::LogCapture& log, const QString& taskName) {
    return TestSupport::LogCapture::Filter(log.Take(), QStringLiteral("Task:") + taskName + QStringLiteral("|Finished"));
  }

  // Declared first, so the cache folder is set up before the themes and the view are built and
  // outlives them both.
  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  ThemeTest::Themes themes_;
  TestSupport::ScopedTempDir temp_;
  // Becomes null when the view is deleted, so a test may delete it early and the delete in
  // TearDown then does nothing.
  QPointer<SideFilePreview> view_ = new SideFilePreview();
};

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  // Returning false passes the event on, so the widget still paints as usual.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST_F(SideFilePreviewTest, AnotherItemOrNoneIsPaintedAtOnce) {
  view_->show();
  view_->SetFile(Item(Picture("red.png", Qt::red)));
  ASSERT_TRUE(AwaitNewPicture());
  // Lets the paints caused by the delivered picture finish, so that the counter sees only those
  // that follow the change of item.
  PumpFor(100);
  PaintCounter counter;
  view_->installEventFilter(&counter);
  // The folder shown changed and has no item with the focus: the red picture must go now.
  view_->SetFile(nullptr);
  EXPECT_TRUE(PumpUntil([&] { return counter.paints > 0; }, 1000));
  // The counter is a local object, so it stops watching before it goes out of scope.
  view_->removeEventFilter(&counter);
}

TEST_F(SideFilePreviewTest, NoItemGivesThePlainBackgroundAndStopsThePendingWait) {
  const fs::path red = Picture("red.png", Qt::red);
  // Two ways lead to the same empty state: SetFile with no item, and AcceptFile, which takes the
  // item over, returns true and leaves the preview without a target.
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "AcceptFile" : "SetFile");
    TestSupport::LogCapture log;
    view_->SetFile(Item(red));
    ASSERT_NE(view_->Waiter(), nullptr);
    if (accept)
      EXPECT_TRUE(view_->AcceptFile(Item(red)));
    else
      view_->SetFile(nullptr);
    EXPECT_EQ(view_->Waiter(), nullptr);
    EXPECT_EQ(view_->GetTarget(), nullptr);
    EXPECT_EQ(view_->CurrentImg().size(), QSize(250, 180));
    EXPECT_EQ(AreaOf(view_->CurrentImg(), kBackground), QRect(0, 0, 250, 180));
    // Gives a wait that was still pending time to post its task; a finished row in the log would
    // show that it had not been stopped.
    PumpFor(400);
    EXPECT_EQ(AreaOf(view_->CurrentImg(), kBackground), QRect(0, 0, 250, 180));
    EXPECT_TRUE(Finished(log, MC::Act_LoadPreview()).isEmpty());
  }
  // A missing item: the background, nothing started, the item kept as the target.
  const auto missing = Item(Root() / "gone.png");
  view_->SetFile(missing);
  EXPECT_EQ(view_->Waiter(), nullptr);
  EXPECT_EQ(view_->GetTarget(), missing);
  EXPECT_EQ(AreaOf(view_->CurrentImg(), kBackground), QRect(0, 0, 250, 180));
}

TEST_F(SideFilePreviewTest, WithoutACachedPreviewThePlaceholderIsTheIconInSixteenPointSteps) {
  const fs::path red = Picture("red.png", Qt::red);
  // The icon's side is the view's shorter side rounded down to a multiple of 16, at most 128, and
  // the icon is centred. For 100 x 70 that is 64, at (100 - 64) / 2 = 18 and (70 - 64) / 2 = 3.
  // For 250 x 180 the 176 is cut to 128, at 61 and 26.
  const struct {
    QSize view;
    QRect icon;
  } cases[] = {
      {{40, 30}, {12, 7, 16, 16}},
      {{100, 70}, {18, 3, 64, 64}},
      {{250, 180}, {61, 26, 128, 128}},
      {{300, 300}, {86, 86, 128, 128}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view.width());
    view_->resize(c.view);
    view_->SetFile(Item(red));
    // Checked without pumping events, so this is the placeholder and not the task's picture.
    EXPECT_EQ(view_->CurrentImg().size(), c.view);
    EXPECT_EQ(AreaOf(view_->CurrentImg(), kIcon), c.icon);
  }
}

TEST_F(SideFilePreviewTest, ACachedPreviewGivesAThumbnailPlaceholder) {
  const auto item = Item(Picture("red.png", Qt::red, 200, 100));
  // Loads the preview into this very item. The same object goes to SetFile below, since the loaded
  // state is asked of the item.
  ASSERT_FALSE(item->Preview(64, false, false).isNull());
  ASSERT_TRUE(item->IsPreviewLoaded());
  view_->SetFile(item);
  // The 200 x 100 picture fitted into 250 x 180: never enlarged, centred.
  EXPECT_EQ(AreaOf(view_->CurrentImg(), qRgb(255, 0, 0)), QRect(25, 40, 200, 100));
  // No green at all: the thumbnail takes the place of the icon and is not drawn over it.
  EXPECT_EQ(AreaOf(view_->CurrentImg(), kIcon), QRect());
}

TEST_F(SideFilePreviewTest, QuickChangesPostOneTaskForTheLastItemWhosePictureIsShown) {
  TestSupport::LogCapture log;
  const fs::path red = Picture("red.png", Qt::red), green = Picture("green.png", Qt::green),
                 blue = Picture("blue.png", Qt::blue, 400, 200);
  view_->show();
  // The event loop does not run between the calls, so the waits for red and green are replaced
  // before they can post anything.
  for (const fs::path& p : {red, green, blue}) view_->SetFile(Item(p));
  ASSERT_TRUE(AwaitNewPicture());
  const QImage& shown = view_->CurrentImg();
  EXPECT_EQ(shown.size(), QSize(250, 180) * view_->devicePixelRatioF());
  // The 400 x 200 picture shrinks to 250 x 125 in a view of 250 x 180, which leaves background
  // above and below it. That is why the centre is blue and the corner is not.
  EXPECT_EQ(Centre(), qRgb(0, 0, 255));
  EXPECT_EQ(shown.pixel(0, 0), kBackground);
  // Comparing the whole list also proves that just one task finished, not only that the last one
  // succeeded.
  EXPECT_EQ(Finished(log, MC::Act_LoadPreview()), QStringList{QStringLiteral("Task:") + MC::Act_LoadPreview() + "|Finished:ErrCode=0"});
  // Painted in the view.
  const QImage painted = view_->grab().toImage();
  EXPECT_EQ(painted.pixel(painted.width() / 2, painted.height() / 2), qRgb(0, 0, 255));
  EXPECT_EQ(painted.pixel(1, 1), kBackground);
}

TEST_F(SideFilePreviewTest, AFileThatVanishesBeforeTheRunDeliversNothing) {
  TestSupport::LogCapture log;
  const fs::path red = Picture("red.png", Qt::red);
  view_->SetFile(Item(red));
  // Taken before the file is removed, to show at the end that the placeholder is still the same
  // image.
  const qint64 placeholder = view_->CurrentImg().cacheKey();
  fs::remove(red);
  // Cancelled: nothing to show and nothing to tell.
  const QString done = QStringLiteral("Task:") + MC::Act_LoadPreview() + "|Finished:ErrCode=2";
  QStringList rows;
  ASSERT_TRUE(PumpUntil([&] {
    // Rows are gathered over the polls, and the loop ends with the first poll that brings one.
    rows << Finished(log, MC::Act_LoadPreview());
    return !rows.isEmpty();
  }));
  EXPECT_EQ(rows, QStringList{done});
  PumpFor(50);
  EXPECT_EQ(view_->CurrentImg().cacheKey(), placeholder);
}

TEST_F(SideFilePreviewTest, AViewClosedBeforeDeliveryIsSkipped) {
  const fs::path red = Picture("red.png", Qt::red);
  auto sg = std::make_shared<OrvelStyleGraphics>(QStringLiteral("app.folderView.preview"));
  // Run by hand on the test's own thread, which makes sure that the view is already gone when the
  // task comes to deliver.
  auto task = MakeTask<TSideBarPreview>(red, view_.data(), sg);
  delete view_.data();
  task->Run(Variant());
  EXPECT_EQ(task->ErrorCode(), 0);
  PumpFor(50);  // the queued call finds no view
  EXPECT_TRUE(view_.isNull());

  // Closed with its wait pending: nothing is posted.
  TestSupport::LogCapture log;
  // The pointer was cleared by the delete above, so the fixture takes a fresh view for the second
  // half.
  view_ = new SideFilePreview();
  view_->resize(100, 100);
  view_->SetFile(Item(red));
  delete view_.data();
  PumpFor(400);
  EXPECT_TRUE(Finished(log, MC::Act_LoadPreview()).isEmpty());
}

TEST_F(SideFilePreviewTest, SkippingNonPicturesLeavesTextFilesPlainButNotPictures) {
  // The text file has a cached thumbnail, so only the setting keeps it from showing.
  const fs::path text = Root() / "note.txt";
  { std::ofstream(text) << "words"; }
  // The cache entry has to carry the file's modification time; by the thumbnail standard an entry
  // with another time counts as stale.
  struct stat st {};
  ASSERT_EQ(::stat(text.c_str(), &st), 0);
  const QString url = ThumbnailMaker::FileUrl(text);
  // An entry goes into each of these sizes, so the thumbnail is found whichever of them the
  // preview asks for.
  for (int bucket : {128, 256, 512, 1024}) {
    const fs::path entry = ThumbnailMaker::CacheEntry(url, bucket);
    fs::create_directories(entry.parent_path());
    QImage thumb(128, 128, QImage::Format_RGB32);
    thumb.fill(Qt::cyan);
    thumb.setText(QStringLiteral("Thumb::URI"), url);
    thumb.setText(QStringLiteral("Thumb::MTime"), QString::number(st.st_mtim.tv_sec));
    ASSERT_TRUE(thumb.save(QString::fromStdString(entry.string()), "PNG"));
  }
  const fs::path red = Picture("red.png", Qt::red);
  // Cyan proves that the cached thumbnail is used, the second row that the setting hides it, and
  // the third that a picture still shows with the setting on.
  const struct {
    bool skip;
    fs::path file;
    QRgb centre;
  } cases[] = {{false, text, qRgb(0, 255, 255)}, {true, text, kBackground}, {true, red, qRgb(255, 0, 0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.filename().string() + (c.skip ? " skipped" : ""));
    FolderViewerMng::ShouldSkipViewNonImgThumb = c.skip;
    view_->SetFile(Item(c.file));
    // The plain background is also delivered as a new picture, so the wait holds for the skipped
    // text file too.
    ASSERT_TRUE(AwaitNewPicture());
    EXPECT_EQ(Centre(), c.centre);
  }
}

TEST_F(SideFilePreviewTest, ATaskPostedForAnEarlierItemStillDeliversAndTheLaterOneReplacesIt) {
  auto gate = MakeTask<GateTask>();
  // The later item's task waits behind a second gate until the earlier delivery has been seen:
  // on a busy machine both could otherwise land between two looks at the view.
  auto second = MakeTask<GateTask>();
  // A failed assertion leaves the test early. Without this guard the worker would stay blocked and
  // TearDown would wait for it. Declared after both gates, it is destroyed before them.
  const TestSupport::OnExit openBoth([&] {
    gate->Open();
    second->Open();
  });
  gate->SetVisible(false);
  second->SetVisible(false);
  TaskMng::BackGround()->AddTask(gate);
  const fs::path red = Picture("red.png", Qt::red), blue = Picture("blue.png", Qt::blue);
  view_->SetFile(Item(red));
  // Kept here because the view has another waiter once the blue item is set.
  const std::shared_ptr<TaskWaitRun> first = view_->Waiter();
  ASSERT_TRUE(PumpUntil([&] { return !first->IsEnableToStop(); }));  // posted, behind the gate
  // Queued after the red task and before the blue one can be posted. The worker thus meets the
  // first gate, red, the second gate, then blue.
  TaskMng::BackGround()->AddTask(second);
  view_->SetFile(Item(blue));
  gate->Open();
  ASSERT_TRUE(PumpUntil([&] { return Centre() == qRgb(255, 0, 0); }));
  second->Open();
  ASSERT_TRUE(PumpUntil([&] { return Centre() == qRgb(0, 0, 255); }));
}

TEST(SideBarFolderSheet, CellsAreCountedAndCentredWithTheirStride) {
  // Cells are 80 wide with a stride of 90, below a 50 high strip. For 250 x 300: 250 / 90 gives 2
  // columns, (300 - 50) / 90 gives 2 rows, x is (250 - 170) / 2 = 40 and y is 50 + (250 - 180) / 2
  // = 85. Across, the gap after the last cell is left out; down, it is counted.
  const struct {
    int64_t w, h, columns, rows, x, y;
  } cases[] = {
      {250, 300, 2, 2, 40, 85},  {180, 230, 2, 2, 5, 50},    {89, 300, 0, 2, 49, 85},
      {250, 139, 2, 0, 40, 94},  {90, 140, 1, 1, 5, 50},     {400, 500, 4, 5, 25, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.w).arg(c.h).toStdString());
    const TSideBarFolderPreview::Sheet sheet = TSideBarFolderPreview::SheetFor(c.w, c.h);
    EXPECT_EQ(sheet.columns, c.columns);
    EXPECT_EQ(sheet.rows, c.rows);
    EXPECT_EQ(sheet.origin.x, c.x);
    EXPECT_EQ(sheet.origin.y, c.y);
    // Every counted cell lies inside the view.
    if (c.columns && c.rows) {
      // The last column starts 90 * (columns - 1) after the first, so with 250 wide the right edge
      // is 40 + 90 + 80 = 210.
      EXPECT_LE(sheet.origin.x + 90 * (c.columns - 1) + 80, c.w);
      EXPECT_LE(sheet.origin.y + 90 * (c.rows - 1) + 80, c.h);
      EXPECT_GE(sheet.origin.y, 50);
    }
  }
}

// The folder's sheet: icon, item count and cells, checked against a cell drawn alone and the
// count text drawn alone.
TEST_F(SideFilePreviewTest, AFolderShowsItsIconItsCountAndTheCellsThatFit) {
  // The 250 x 300 view has room for 2 x 2 cells, so 100 items still give 4. A width of 89 leaves
  // no column and a height of 139 no row, yet icon and count are drawn.
  const struct {
    const char* name;
    int items;
    QSize view;
    int cells;
  } cases[] = {
      {"three", 3, {250, 300}, 3},
      {"hundred", 100, {250, 300}, 4},
      {"narrow", 3, {89, 300}, 0},
      {"low", 3, {250, 139}, 0},
  };
  const OrvelFileViewSettings settings(80, 80, 60);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = FolderOf(c.name, c.items);
    view_->resize(c.view);
    view_->SetFile(Item(folder));
    ASSERT_TRUE(AwaitNewPicture());
    const QImage sheet = view_->CurrentImg();
    ASSERT_EQ(sheet.size(), c.view);
    // Only the top left corner is searched, to keep green elsewhere on the sheet out of the
    // result.
    EXPECT_EQ(AreaOf(sheet.copy(0, 0, 60, 60), kIcon), QRect(10, 10, 32, 32));

    // The count as the style draws it alone at (50, 30).
    QImage text(c.view, QImage::Format_ARGB32_Premultiplied);
    {
      QPainter g(&text);
      OrvelStyleGraphics sg(QStringLiteral("app.folderView.preview"));
      // The text must lie on the same background as in the sheet, or its smoothed edges would
      // differ.
      sg.FillRect(g, 0, 0, text.width(), text.height());
      sg.DrawString(g, QStringLiteral("%1項目").arg(c.items), 50, 30, 0, false);
    }
    // Starts right of the icon and ends at row 39, above the cells. In the 89 wide view it is 39
    // wide, in the others 150.
    const QRect line(50, 10, std::min(c.view.width(), 200) - 50, 30);
    EXPECT_EQ(sheet.copy(line), text.copy(line));

    // One cell drawn alone gives where the red thumbnail lies inside a cell.
    QImage cell(80, 80, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::white);
    {
      QPainter g(&cell);
      OrvelFileView::PlotImgView(settings, g, *Item(folder / "p000.png"), 0, 0, true);
    }
    const QRect inCell = AreaOf(cell, qRgb(255, 0, 0));
    ASSERT_FALSE(inCell.isEmpty());
    int drawn = 0;
    QRect expected;
    // The cell origins for a 250 x 300 sheet, row by row: the start at (40, 85) and steps of 90.
    // With no cells the expected rectangle stays null, as AreaOf gives when it finds no red.
    for (QPoint at : {QPoint(40, 85), QPoint(130, 85), QPoint(40, 175), QPoint(130, 175)}) {
      if (drawn == c.cells) break;
      expected |= inCell.translated(at);
      ++drawn;
    }
    EXPECT_EQ(AreaOf(sheet, qRgb(255, 0, 0)), expected);
  }
}

TEST_F(SideFilePreviewTest, AFailingFolderTaskEndsWithCode10000AndDeliversNothing) {
  const fs::path folder = FolderOf("broken", 2);
  view_->resize(250, 300);
  auto task = MakeTask<TSideBarFolderPreview>(MakeFile<BrokenFolder>(folder), view_.data(),
                                              std::make_shared<OrvelStyleGraphics>(QStringLiteral("app.folderView.preview")));
  EXPECT_EQ(task->TaskName(), MC::Act_CreateFolderPreview());
  EXPECT_EQ(task->TaskInfo(), MC::Waiting_r());
  // Count throws inside this call. The task has to catch it and turn it into its own error code,
  // or the exception would end the test here.
  task->Run(Variant());
  EXPECT_EQ(task->ErrorCode(), TSideBarFolderPreview::kFailed);
  EXPECT_TRUE(task->HasError());
  PumpFor(50);
  // This view was given no item, so it has no placeholder either, and a null image means that
  // nothing was delivered.
  EXPECT_TRUE(view_->CurrentImg().isNull());
}

// Run with Qt's scale factor 2: the final picture is made at the view's pixel size and fills
// the view at full resolution.
class SideFilePreviewSf2 : public SideFilePreviewTest {};

TEST_F(SideFilePreviewSf2, TheFinalPictureFillsA2xViewAtFullResolution) {
  // The scale factor is read when the application starts, so the test cannot set it and skips
  // itself in an ordinary run.
  if (view_->devicePixelRatioF() != 2.0) GTEST_SKIP() << "needs QT_SCALE_FACTOR=2 (ctest runs these as browser_sf2)";
  view_->resize(100, 80);
  view_->show();
  view_->SetFile(Item(Picture("red.png", Qt::red, 400, 300)));
  ASSERT_TRUE(AwaitNewPicture());
  ASSERT_EQ(view_->CurrentImg().size(), QSize(200, 160));
  // 400 x 300 within 200 x 160 pixels: 200 x 150, centred.
  EXPECT_EQ(AreaOf(view_->CurrentImg(), qRgb(255, 0, 0)), QRect(0, 5, 200, 150));
  QImage painted = view_->grab().toImage();
  ASSERT_EQ(painted.size(), QSize(200, 160));
  painted.setDevicePixelRatio(1);
  EXPECT_EQ(AreaOf(painted, qRgb(255, 0, 0)), QRect(0, 5, 200, 150));
}

}  // namespace side_preview_test
