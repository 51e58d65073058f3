#include "PicViewerWindowFixture.h"

#include "ThemeFixture.h"

#include "core/ScreenInfo.h"
#include "files/ThumbnailMaker.h"
#include "picwindows/PictureViewerTabBar.h"
#include "picwindows/PictureViewerTabItem.h"
#include "picview/MivoImgViewEdit.h"
#include "picview/WinSelectionSize.h"
#include "viewer/ItemStatusStack.h"
#include "tasks/TLoadPicture.h"
#include "widgets/AdjustableSlider.h"
#include "widgets/DefaultScrollBar.h"
#include "widgets/EventProvideWindow.h"
#include "widgets/MivoTabAddTabItem.h"
#include "widgets/MivoTabItem.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <thread>

namespace PicwindowsTest {

class WinPictureViewerTest : public ViewerWindowFixture {
 protected:
  std::shared_ptr<PictureViewerInterface> Viewer(const char* name = "a.jpg") {
    return PictureViewerInterface::Create(Jpeg(name));
  }
  // Resizes the window so that its content has that size.
  static void ResizeContent(WinPictureViewer* window, QSize content) {
    window->resize(content + (window->size() - window->Content()->size()));
  }
};

TEST_F(WinPictureViewerTest, SliderPositionsAndFactorsMapBothWays) {
  const struct {
    int64_t position;
    double factor;
  } toFactor[] = {{10, 0.1}, {100, 90 * 0.9 / 190 + 0.1}, {199, 189 * 0.9 / 190 + 0.1}, {200, 1.0}, {250, 1.75}, {400, 4.0}};
  for (const auto& c : toFactor)
    EXPECT_NEAR(WinPictureViewer::ScalePositionToFactor(c.position, 10, 400), c.factor, 1e-12) << c.position;

  const struct {
    double factor;
    int64_t position;
  } toPosition[] = {{0.1, 10}, {0.25, 41}, {0.5, 94}, {1.0, 200}, {1.5, 233}, {2.0, 266}, {4.0, 400}, {0.0, -11}, {8.0, 666}};
  for (const auto& c : toPosition)
    EXPECT_EQ(WinPictureViewer::ScaleFactorToPosition(c.factor, 10, 400), c.position) << c.factor;

  // Truncation: some positions below the midpoint come back one lower, none above it.
  int lower = 0;
  for (int64_t p = 10; p <= 400; ++p) {
    const int64_t back = WinPictureViewer::ScaleFactorToPosition(WinPictureViewer::ScalePositionToFactor(p, 10, 400), 10, 400);
    if (p >= 200) {
      EXPECT_EQ(back, p);
    } else if (back != p) {
      EXPECT_EQ(back, p - 1) << p;
      ++lower;
    }
  }
  EXPECT_EQ(WinPictureViewer::ScaleFactorToPosition(WinPictureViewer::ScalePositionToFactor(24, 10, 400), 10, 400), 23);
  EXPECT_EQ(lower, 25);
}

TEST_F(WinPictureViewerTest, ScrollLineStepFollowsTheZoom) {
  const struct {
    double scale;
    int64_t step;
  } cases[] = {{1, 5}, {2, 3}, {0.5, 10}, {4, 1}, {10, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(WinPictureViewer::ScrollLineStep(c.scale), c.step) << c.scale;
}

TEST_F(WinPictureViewerTest, TheSliderWritesTheZoomAndRedrawsTheView) {
  const auto viewer = Viewer();
  WinPictureViewer* window = Window(viewer);
  window->MScale()->setValue(300);
  EXPECT_DOUBLE_EQ(viewer->Status()->GetStatus()->Scale, 2.5);
  EXPECT_DOUBLE_EQ(window->MView()->ResizeScale(), 2.5);
  EXPECT_EQ(window->LbScale()->text(), QStringLiteral("250%"));
  // One position below the midpoint is worth less than the slider's tolerance.
  window->MScale()->setValue(200);
  window->MScale()->setValue(199);
  EXPECT_DOUBLE_EQ(viewer->Status()->GetStatus()->Scale, 1.0);
}

TEST_F(WinPictureViewerTest, TypedZoomIsKeptBetween10And400Percent) {
  const auto viewer = Viewer();
  WinPictureViewer* window = Window(viewer);
  const auto entry = viewer->Status()->GetStatus();
  const struct {
    const char* typed;
    double scale;
  } cases[] = {{"150", 1.5}, {"5", 0.1}, {"1000", 4.0}, {"abc", 0.1}, {"", 0.1}};
  for (const auto& c : cases) {
    dialogs_->textAnswers.push_back(QString::fromUtf8(c.typed));
    EXPECT_FALSE(window->LbScale_MouseDown());
    EXPECT_DOUBLE_EQ(entry->Scale, c.scale) << c.typed;
    EXPECT_DOUBLE_EQ(window->MView()->ResizeScale(), c.scale) << c.typed;
  }
  // The question offers the current zoom in percent.
  EXPECT_EQ(dialogs_->TextDefaults().value(1), QStringLiteral("150"));
}

TEST_F(WinPictureViewerTest, OverlayBarsShowNearTheEdgesWhenTheyCanScroll) {
  const auto viewer = Viewer();
  WinPictureViewer* window = Window(viewer);
  window->MView()->setGeometry(0, 78, 600, 422);
  window->SBX()->setRange(0, 0);
  window->SBX()->setEnabled(false);
  window->SBY()->setRange(-40, 40);
  window->SBY()->setEnabled(true);
  const struct {
    int64_t x, y;
    bool y_bar;
  } cases[] = {{569, 0, true}, {0, 391, true}, {568, 390, false}, {600, 422, true}};
  for (const auto& c : cases) {
    window->MView_MouseMove(c.x, c.y);
    EXPECT_FALSE(window->SBX()->isVisible()) << c.x << "," << c.y;
    EXPECT_EQ(window->SBY()->isVisible(), c.y_bar) << c.x << "," << c.y;
  }
  window->MView_MouseMove(590, 10);
  window->MView_MouseExit();
  EXPECT_FALSE(window->SBY()->isVisible());
}

TEST_F(WinPictureViewerTest, SizeRequestsOpenTheSelectionDialogOnTheirField) {
  const auto viewer = Viewer();
  WinPictureViewer* window = Window(viewer);
  const struct {
    const char* kind;
    QLineEdit* WinSelectionSize::*field;
  } cases[] = {{"w", &WinSelectionSize::TFWidth}, {"H", &WinSelectionSize::TFHeight}, {"x", &WinSelectionSize::TFLeft}};
  for (const auto& c : cases) {
    bool focused = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<WinSelectionSize*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      focused = dialog->focusWidget() == dialog->*c.field;
      dialog->reject();
    });
    EXPECT_EQ(window->MView_InputValue(QString::fromUtf8(c.kind), 5), 0);
    EXPECT_TRUE(focused) << c.kind;
  }
}

TEST_F(WinPictureViewerTest, TheUserFrameIsWrittenAndTheAppliedOneIsNot) {
  // Room for the frames below: a window is kept on the screen.
  ScopedFakeScreens screens({QRect(0, 0, 1600, 1000)});
  const auto viewer = Viewer();
  WinPictureViewer* window = Window(viewer);
  int redraws = 0;
  window->events.ViewerRedrawReqired = [&](const auto&) { ++redraws; };
  const auto status = viewer->Status();

  ResizeContent(window, QSize(900, 700));
  EXPECT_EQ(status->ContainerWidth(), 900);
  EXPECT_EQ(status->ContainerHeight(), 700);
  EXPECT_EQ(PictureViewerSettings::DefaultWindowWidth, 900);
  EXPECT_EQ(PictureViewerSettings::DefaultWindowHeight, 700);
  EXPECT_EQ(redraws, 0);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return redraws > 0; }));
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(Window(Viewer("b.jpg"))->Content()->size(), QSize(900, 700));

  window->move(window->pos() + QPoint(30, 20));
  EXPECT_EQ(status->ContainerLeft, window->geometry().x());
  EXPECT_EQ(status->ContainerTop, window->geometry().y());
  EXPECT_EQ(redraws, 1);

  // A stored left and top of 0 leave the window where it is and change only its size.
  const QPoint placed = window->pos();
  status->ContainerLeft = 0;
  status->ContainerTop = 0;
  status->SetContainerWidth(800);
  status->SetContainerHeight(600);
  viewer->Redraw();
  EXPECT_EQ(window->pos(), placed);
  EXPECT_EQ(window->Content()->size(), QSize(800, 600));

  // A frame applied from the state is not written back, even where the window cannot take it.
  status->SetContainerWidth(40);
  viewer->Redraw();
  EXPECT_EQ(window->width(), 64);
  EXPECT_EQ(status->ContainerWidth(), 40);
}

// The state keeps the window's own area (as RecordFrame reads it): applied, the area goes there,
// not the frame, which would put the window lower by its title bar each time.
TEST_F(WinPictureViewerTest, AStoredPlaceIsWhereTheWindowsOwnAreaGoes) {
  ScopedFakeScreens screens({QRect(0, 0, 1600, 1000)});
  const auto viewer = Viewer();
  WinPictureViewer* window = Window(viewer);
  const auto status = viewer->Status();
  status->ContainerLeft = 300;
  status->ContainerTop = 200;
  viewer->Redraw();
  EXPECT_EQ(window->geometry().topLeft(), QPoint(300, 200));
  EXPECT_EQ(status->ContainerLeft, 300);
  EXPECT_EQ(status->ContainerTop, 200);
}

TEST_F(WinPictureViewerTest, TheTabBarMirrorsTheTable) {
  const auto viewer = Viewer();
  for (const char* name : {"b.jpg", "c.jpg", "d.jpg", "e.jpg"})
    viewer->OpenTab(Jpeg(name));
  WinPictureViewer* window = Window(viewer);
  PictureViewerTabBar* bar = window->MTab();
  const auto items = bar->GetTabArr();
  ASSERT_EQ(items.size(), 5u);
  std::vector<std::shared_ptr<MivoTabItem>> removed;
  bar->Events.TabRemoved = [&](const auto& item) { removed.push_back(item); };
  const auto table = viewer->Status()->StatusTable();
  table->RemoveStack(4);
  table->RemoveStack(3);
  viewer->Redraw();
  EXPECT_EQ(removed, (std::vector<std::shared_ptr<MivoTabItem>>{items[4], items[3]}));
  EXPECT_EQ(bar->CrIndex(), table->CrIndex());

  EXPECT_EQ(bar->TabGroup, QStringLiteral("PictureViewer"));
  EXPECT_EQ(bar->DefaultTabWidth, 220);
  // A tab of the kit's size with a close box: its icon one point below the kit's.
  const auto item = bar->NewTabItem();
  EXPECT_NE(std::dynamic_pointer_cast<PictureViewerTabItem>(item), nullptr);
  EXPECT_EQ(item->AreaIcon(), (Coordinates::sRect{16, 3, 16, 16}));
}

TEST_F(WinPictureViewerTest, NamesDifferingInCaseAreRetitled) {
  const auto viewer = Viewer("a.jpg");
  viewer->OpenTab(Jpeg("A.jpg"));
  WinPictureViewer* window = Window(viewer);
  const auto table = viewer->Status()->StatusTable();
  for (const int64_t tab : {0, 1}) {
    table->ChangeStack(tab);
    viewer->Redraw();
    const QString name = tab == 0 ? QStringLiteral("a.jpg") : QStringLiteral("A.jpg");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("オルベル ") + name);
    EXPECT_EQ(window->MTab()->GetTabArr()[static_cast<size_t>(tab)]->Title, name);
  }
}

TEST_F(WinPictureViewerTest, InfoLinesFollowTheTabSize) {
  const auto viewer = Viewer();
  viewer->OpenTab(Jpeg("b.jpg"));
  WinPictureViewer* window = Window(viewer);
  viewer->Status()->SetIsTabSizeLarge(false);
  viewer->Redraw();
  for (const auto& item : window->MTab()->GetTabArr()) {
    EXPECT_FALSE(item->IsShowInfo);
    EXPECT_TRUE(item->InfoText.isEmpty());
  }
  viewer->Status()->SetIsTabSizeLarge(true);
  viewer->Status()->GetStatus()->Selection = {3, 4, 120, 80};
  viewer->Redraw();
  const auto items = window->MTab()->GetTabArr();
  EXPECT_TRUE(items[1]->IsShowInfo);
  EXPECT_EQ(items[1]->InfoText, QStringLiteral("選択:120*80"));
  // The tab left behind keeps its size from its picture without decoding it again.
  EXPECT_EQ(items[0]->InfoText, QStringLiteral("640*480@100%"));
}

TEST_F(WinPictureViewerTest, InfoTextTakesTheFirstCaseThatApplies) {
  const auto entry = [this](const char* file, double scale, Coordinates::sRect selection, const char* info) {
    auto st = std::make_shared<PictureViewerStatus>();
    if (file)
      st->File = std::make_shared<OrvelFile>(home_.Path() / file);
    st->Scale = scale;
    st->Selection = selection;
    st->InfoText = QString::fromUtf8(info);
    return st;
  };
  Jpeg("turned.jpg", true);
  const struct {
    std::shared_ptr<PictureViewerStatus> st;
    const char* text;
  } cases[] = {
      {nullptr, ""},
      {entry("turned.jpg", 1.0, {0, 0, 10, 10}, "own"), "own"},
      {entry("turned.jpg", 1.0, {0, 0, 120, 80}, ""), "選択:120*80"},
      {entry("turned.jpg", 0.5, {0, 0, 0, 80}, ""), "480*640@50%"},
      {entry("turned.jpg", 0, {}, ""), "480*640"},
      {entry("missing.jpg", 0, {}, ""), "0*0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WinPictureViewer::MakeStatusInfoText(c.st), QString::fromUtf8(c.text)) << c.text;
}

TEST_F(WinPictureViewerTest, LeavingATabPaintsItsThumbnailAndReleasesItsPicture) {
  const auto viewer = Viewer();
  const auto first = viewer->Status()->GetStatus();
  ASSERT_NE(first->Thumb, nullptr);
  // The thumbnail shows the picture (its top left quadrant is red), not a blank.
  const QColor painted = first->Thumb->pixelColor(first->Thumb->width() / 4, first->Thumb->height() / 2 - 5);
  EXPECT_GT(painted.red(), 200);
  EXPECT_LT(painted.green(), 60);

  first->Thumb->fill(Qt::white);
  Rows({});
  viewer->OpenTab(Jpeg("b.jpg"));
  EXPECT_FALSE(Rows(QStringLiteral("CPicture|Release:")).isEmpty());
  EXPECT_NE(first->Thumb->pixelColor(first->Thumb->width() / 4, first->Thumb->height() / 2 - 5), QColor(Qt::white));
}

TEST_F(WinPictureViewerTest, TheBarHidesItsAddTabItem) {
  const auto viewer = Viewer();
  PictureViewerTabBar* bar = Window(viewer)->MTab();
  bar->Paint();
  // No point of the bar hits an extra item.
  for (int64_t x = 0; x < bar->width(); ++x)
    ASSERT_EQ(bar->SysTabIndexAtPoint(x), -1) << x;
}

TEST_F(WinPictureViewerTest, TheSelectedTabPaintsInTheActiveStyleAndTheOthersInTheInactiveOne) {
  const QColor active(0xC0, 0x20, 0x30), inactive(0x20, 0x90, 0x40), edge(0x10, 0x10, 0xF0), inactiveEdge(0x70, 0x70, 0x70);
  ThemeTest::Themes themes;
  ASSERT_TRUE(themes.Apply(QStringLiteral("default"),
                           {QStringLiteral("app.pictureView.tab.active.*fillColor=[&c%1]").arg(active.name().mid(1)),
                            QStringLiteral("app.pictureView.tab.active.*lineColor=[&c%1]").arg(edge.name().mid(1)),
                            QStringLiteral("app.pictureView.tab.active.*lineWidth=[1]"),
                            QStringLiteral("app.pictureView.tab.inactive.*fillColor=[&c%1]").arg(inactive.name().mid(1)),
                            QStringLiteral("app.pictureView.tab.inactive.*lineColor=[&c%1]").arg(inactiveEdge.name().mid(1)),
                            QStringLiteral("app.pictureView.tab.inactive.*lineWidth=[1]")}));
  const auto viewer = Viewer();
  viewer->OpenTab(Jpeg("b.jpg"));
  const auto items = Window(viewer)->MTab()->GetTabArr();
  ASSERT_EQ(items.size(), 2u);
  // A point of the background right of the texts, and the left edge at mid-height.
  const auto paint = [](const std::shared_ptr<MivoTabItem>& item) {
    QImage picture(static_cast<int>(item->Width), static_cast<int>(item->Height), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter g(&picture);
    item->PaintAt(&g, 0, 0);
    return picture;
  };
  const auto background = [](const QImage& p) { return p.pixelColor(p.width() - 6, p.height() / 2); };
  const auto leftEdge = [](const QImage& p) { return p.pixelColor(0, p.height() / 2); };

  ASSERT_TRUE(items[1]->IsSelected);
  EXPECT_EQ(background(paint(items[1])), active);
  EXPECT_EQ(leftEdge(paint(items[1])), edge);
  EXPECT_EQ(background(paint(items[0])), inactive);
  EXPECT_EQ(leftEdge(paint(items[0])), inactiveEdge);

  // After a switch the two exchange their looks.
  viewer->Status()->StatusTable()->ChangeStack(0);
  viewer->Redraw();
  ASSERT_TRUE(items[0]->IsSelected);
  EXPECT_EQ(background(paint(items[0])), active);
  EXPECT_EQ(background(paint(items[1])), inactive);
}

// A picture opened fitted gets its pre-scaled copy once, at the fitted size: never first at
// 100 %, a buffer of the picture's own size made for nothing.
TEST_F(WinPictureViewerTest, AnOpenedPictureIsCopiedOnlyAtItsFittedSize) {
  Rows({});
  const auto viewer = PictureViewerInterface::Create(Jpeg("large.jpg", false, 1600, 1200));
  MivoImgViewEdit* view = Window(viewer)->MView();
  view->grab();
  EXPECT_EQ(Rows(QStringLiteral("MivoImgView|Resized")).size(), 1);
  const double scale = view->ResizeScale();
  ASSERT_LT(scale, 1.0);
  EXPECT_EQ(view->ResizedImageSize(), QSize(int(scale * 1600), int(scale * 1200)));
}

// A JPEG above four megapixels is decoded on a worker (held here) while a decode at the view's
// size stands in for it; the picture then takes its place without moving anything.
TEST_F(WinPictureViewerTest, ALargeJpegShowsAStandInAtTheViewsSizeThenThePictureInPlace) {
  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "orientation 6" : "orientation 1");
    WorkerGate loads(PictureViewerMng::Loader());
    const auto file = Jpeg(turned ? "turned.jpg" : "upright.jpg", turned, 2400, 1800);
    const QImage full = PictureViewerMng::OpenPicture(file->FolderItem()).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(full.size(), turned ? QSize(1800, 2400) : QSize(2400, 1800));
    const auto viewer = PictureViewerInterface::Create(file);
    const auto tab = viewer->Status()->GetStatus();
    MivoImgViewEdit* view = Window(viewer)->MView();

    ASSERT_TRUE(tab->GetImg()->IsPictureComing());
    EXPECT_TRUE(view->Image().isNull());
    const QImage preview = view->Preview();
    ASSERT_FALSE(preview.isNull());
    EXPECT_LE(preview.width(), view->width());
    EXPECT_LE(preview.height(), view->height());
    // Upright like the picture: the same colour in each quadrant.
    for (const QPointF at : {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)})
      EXPECT_EQ(PictureFixtures::NearestQuadrantColour(
                    preview.pixel(int(at.x() * preview.width()), int(at.y() * preview.height()))),
                PictureFixtures::NearestQuadrantColour(full.pixel(int(at.x() * full.width()), int(at.y() * full.height()))));
    // The view works in the picture's pixels: fitted as the picture, selecting all of it.
    EXPECT_DOUBLE_EQ(view->ResizeScale(), std::min(double(view->width()) / full.width(), double(view->height()) / full.height()));
    view->SelectAll();
    const Coordinates::sRect all{0, 0, full.width(), full.height()};
    EXPECT_EQ(tab->Selection, all);
    const double scale = view->ResizeScale();

    loads.Open();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !view->Image().isNull(); }));
    EXPECT_TRUE(view->Preview().isNull());
    EXPECT_TRUE(tab->GetPreview(view->size()).isNull());
    EXPECT_EQ(view->Image().convertToFormat(QImage::Format_ARGB32), full);
    EXPECT_DOUBLE_EQ(view->ResizeScale(), scale);
    EXPECT_DOUBLE_EQ(tab->Scale, scale);
    EXPECT_EQ(view->Selection(), all);
    EXPECT_EQ(tab->Selection, all);
  }
}

// The stand-in decoded ahead for the file about to open (the command line's photo) is what the
// viewer shows, refitted for another view size: the file is not decoded once more for either.
// Another file's viewer decodes its own.
TEST_F(WinPictureViewerTest, AStandInDecodedAheadIsShownAndRefittedWithoutAnotherDecode) {
  const auto file = Jpeg("ahead.jpg", true, 2400, 1800);
  const QImage full = PictureViewerMng::OpenPicture(file->FolderItem()).convertToFormat(QImage::Format_ARGB32);
  uint64_t decodes = ThumbnailMaker::PictureDecodes();
  PictureViewerStatus::DecodePreviewAhead(file->FolderItem());
  // Counted as the worker starts it: from then on the viewer waits for it rather than decoding.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return ThumbnailMaker::PictureDecodes() == decodes + 1; }));
  ++decodes;
  WorkerGate loads(PictureViewerMng::Loader());

  const auto viewer = PictureViewerInterface::Create(file);
  const auto tab = viewer->Status()->GetStatus();
  MivoImgViewEdit* view = Window(viewer)->MView();
  ASSERT_TRUE(tab->GetImg()->IsPictureComing());
  const QImage shown = view->Preview();
  const QImage smaller = tab->GetPreview(QSize(300, 200));
  for (const auto& [preview, box] : {std::pair(shown, view->size()), std::pair(smaller, QSize(300, 200))}) {
    SCOPED_TRACE(box.width());
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview.size(), full.size().scaled(box, Qt::KeepAspectRatio));
    for (const QPointF at : {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)})
      EXPECT_EQ(PictureFixtures::NearestQuadrantColour(
                    preview.pixel(int(at.x() * preview.width()), int(at.y() * preview.height()))),
                PictureFixtures::NearestQuadrantColour(full.pixel(int(at.x() * full.width()), int(at.y() * full.height()))));
  }
  EXPECT_EQ(ThumbnailMaker::PictureDecodes(), decodes);
}

TEST_F(WinPictureViewerTest, AnotherFilesViewerDecodesItsOwnStandIn) {
  const auto ahead = Jpeg("ahead.jpg", true, 2400, 1800);
  const auto file = Jpeg("other.jpg", false, 2400, 1800);
  const QImage full = PictureViewerMng::OpenPicture(file->FolderItem()).convertToFormat(QImage::Format_ARGB32);
  const uint64_t decodes = ThumbnailMaker::PictureDecodes();
  PictureViewerStatus::DecodePreviewAhead(ahead->FolderItem());
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return ThumbnailMaker::PictureDecodes() == decodes + 1; }));
  WorkerGate loads(PictureViewerMng::Loader());

  MivoImgViewEdit* view = Window(PictureViewerInterface::Create(file))->MView();
  const QImage preview = view->Preview();
  ASSERT_FALSE(preview.isNull());
  EXPECT_EQ(preview.size(), full.size().scaled(view->size(), Qt::KeepAspectRatio)) << "the file's own shape";
  EXPECT_EQ(PictureFixtures::NearestQuadrantColour(preview.pixel(preview.width() / 4, preview.height() / 4)),
            PictureFixtures::NearestQuadrantColour(full.pixel(full.width() / 4, full.height() / 4)));
  EXPECT_EQ(ThumbnailMaker::PictureDecodes(), decodes + 2);
}

// A tab closed while its large picture is still being decoded stops the decode: the worker's
// task sees its stop flag, hands over no picture, and nothing is told (no alert that the file
// could not be opened). Seen from the worker's running task, which the close must reach before
// the decode of 12 megapixels has ended.
TEST_F(WinPictureViewerTest, ClosingATabWhosePictureIsStillDecodingStopsTheDecode) {
  const std::filesystem::path item = home_.Path() / "large.png";
  PictureFixtures::Write(item, PictureFixtures::Quadrants(4000, 3000), "png");
  const auto viewer = PictureViewerInterface::Create(std::make_shared<OrvelFile>(item));
  ASSERT_TRUE(viewer->Status()->GetStatus()->GetImg()->IsPictureComing());
  std::shared_ptr<TLoadPicture> decoding;
  ASSERT_TRUE(TestSupport::PumpUntil([&] {
    for (const std::shared_ptr<Task>& task : PictureViewerMng::Loader()->GetCrTask())
      if ((decoding = std::dynamic_pointer_cast<TLoadPicture>(task))) return true;
    return false;
  }));
  const std::shared_future<QImage> picture = decoding->Picture();
  EXPECT_FALSE(decoding->Stopped());
  ASSERT_TRUE(viewer->CloseTab(0));
  // Idle once the task has finished and posted what lands it; that runs here.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !PictureViewerMng::Loader()->IsRunning(); }));
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(decoding->Stopped());
  EXPECT_TRUE(picture.get().isNull());
  EXPECT_TRUE(dialogs_->alerts.empty());
  EXPECT_TRUE(dialogs_->notices.empty());
}

// A zoom that asks for more pixels than the stand-in has (100 %) shows the picture itself,
// waiting for it.
TEST_F(WinPictureViewerTest, ZoomingPastTheStandInsPixelsShowsThePicture) {
  WorkerGate loads(PictureViewerMng::Loader());
  const auto viewer = PictureViewerInterface::Create(Jpeg("big.jpg", false, 2400, 1800));
  WinPictureViewer* window = Window(viewer);
  ASSERT_FALSE(window->MView()->Preview().isNull());
  std::thread opener([&loads] { loads.Open(); });
  window->MScale()->setValue(200);
  opener.join();
  EXPECT_DOUBLE_EQ(window->MView()->ResizeScale(), 1.0);
  EXPECT_TRUE(window->MView()->Preview().isNull());
  EXPECT_EQ(window->MView()->Image().size(), QSize(2400, 1800));
}

// A save asked for while only the stand-in is shown writes the whole picture, once it is there.
TEST_F(WinPictureViewerTest, ASaveStartedOverTheStandInWritesThePicture) {
  WorkerGate loads(PictureViewerMng::Loader());
  const auto file = Jpeg("big.jpg", true, 2400, 1800);
  const QImage full = PictureViewerMng::OpenPicture(file->FolderItem()).convertToFormat(QImage::Format_ARGB32);
  const auto viewer = PictureViewerInterface::Create(file);
  const auto tab = viewer->Status()->GetStatus();
  ASSERT_TRUE(tab->GetImg()->IsPictureComing());
  ASSERT_FALSE(Window(viewer)->MView()->Preview().isNull());

  const std::filesystem::path saved = home_.Path() / "saved.png";
  dialogs_->typedSaveAnswers = {{saved, {}}};
  // The save waits for the decode, which another thread lets go.
  std::thread opener([&loads] { loads.Open(); });
  const bool ok = PictureViewerMng::SavePictureAs(tab);
  opener.join();
  ASSERT_TRUE(ok);
  EXPECT_EQ(QImage(QFile::decodeName(saved.c_str())).convertToFormat(QImage::Format_ARGB32), full);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !Window(viewer)->MView()->Image().isNull(); }));
}

}  // namespace PicwindowsTest
