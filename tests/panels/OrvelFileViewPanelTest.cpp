/*
 * Drives a real panel widget and observes it in three ways: the regions of its paint events, the
 * rows it logs, and grabbed images of its surface. Show brings the panel to a settled state and
 * discards the paints and rows made on the way, so a test sees only what its own calls cause.
 * Tests of folder changes, closing and opening skip Show, because they need no visible window. The
 * last test does its work only at a pixel ratio of 1.5.
 */
#include "panels/OrvelFileViewPanel.h"

#include "PanelFixture.h"
#include "panels/OrvelFileViewCell.h"
#include "support/FakeViewerServices.h"
#include "widgets/ClickInfo.h"

#include <QPaintEvent>
#include <QTest>
#include <gtest/gtest.h>

using Coordinates::sRect;

namespace PanelTest {

// The regions of the paint events a widget receives.
class PaintRegions : public QObject {
 public:
  // Returning false lets the event travel on, so the panel still paints while its region is
  // recorded.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
  std::vector<QRegion> regions;
};

class GridPanelTest : public Fixture {
 protected:
  // A shown 1024 x 768 panel of folder at firstNum, its first paints done.
  void Show(const std::shared_ptr<OrvelFolder>& folder, int64_t firstNum) {
    panel_.SetFolder(folder);
    panel_.SetFirstNum(firstNum);
    panel_.resize(1024, 768);
    // Installed before show() so that the first paint is seen. A second Show on the same panel is
    // harmless, as Qt keeps one entry for a filter installed twice.
    panel_.installEventFilter(&paints_);
    panel_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel_));
    panel_.Redraw();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !paints_.regions.empty(); }));
    // Delivers paints still waiting in the queue; one arriving after the clear below would be
    // counted as the test's own.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    paints_.regions.clear();
    log_.Take();
  }
  // The panel's own rows, error rows included.
  QStringList PanelRows() {
    // Take empties the log, so rows of other kinds are lost here. The bar in the prefix matters:
    // "OFVPanel|" rows do not match "OFVP|".
    QStringList rows = log_.Take();
    rows.removeIf([](const QString& row) { return !row.startsWith(QLatin1String("OFVP|")) && !row.startsWith(QLatin1String("!OFVP|")); });
    return rows;
  }
  QStringList PaintRows() {
    // repaint() paints before it returns, unlike update(), so the rows are complete without
    // pumping events.
    panel_.repaint();
    return PanelRows();
  }
  static QString Numbers(int from, int to) {
    QStringList numbers;
    for (int n = from; n <= to; ++n) numbers << QString::number(n);
    return numbers.join(QStringLiteral(", "));
  }

  // paints_ is destroyed before panel_; Qt removes a destroyed filter object by itself.
  OrvelFileViewPanel panel_;
  PaintRegions paints_;
};

TEST_F(GridPanelTest, PageGeometryFromTheCellStyle) {
  const struct {
    int count;
    int64_t cellW, cellH;
    sRect area;
  } cases[] = {{70, 101, 108, {6, 6, 1012, 756}}, {71, 101, 105, {6, 24, 1012, 738}}};
  // 70 items fill 10 x 7 cells exactly. The 71st needs a second page and so a head line, which
  // lowers the cells from 756 / 7 = 108 to 738 / 7 = 105, truncated.
  for (const auto& c : cases) {
    Show(Folder(std::to_string(c.count).c_str(), c.count), 1);
    // A deliberately wrong scale: the next paint has to replace it with the widget's own pixel
    // ratio.
    panel_.ViewSettings.Scale = 3.0;
    panel_.repaint();
    EXPECT_EQ(panel_.GetXCount(), 10);
    EXPECT_EQ(panel_.GetYCount(), 7);
    EXPECT_EQ(panel_.ViewArea(), c.area);
    EXPECT_EQ(panel_.ViewSettings.Width, c.cellW) << c.count;
    EXPECT_EQ(panel_.ViewSettings.Height, c.cellH) << c.count;
    EXPECT_EQ(panel_.ViewSettings.Scale, panel_.devicePixelRatioF());
    EXPECT_EQ(panel_.GetImgSize(), 80);
  }
}

TEST_F(GridPanelTest, APaintLogsTheCellsItDrew) {
  Show(Folder("page", 70), 1);
  EXPECT_EQ(PaintRows(), (QStringList{"OFVP|@UpdateRedraw:Redraw:start", "OFVP|Redrawed: " + Numbers(1, 70),
                                      "OFVP|@UpdateRedraw:Redraw:fin"}));

  Show(Folder("empty", 0), 1);
  // With no items the paint stops after its start row: no list of cells and no closing row.
  EXPECT_EQ(PaintRows(), QStringList{"OFVP|@UpdateRedraw:Redraw:start"});
  EXPECT_EQ(panel_.grab().toImage().pixelColor(500, 400), kBackground);
}

TEST_F(GridPanelTest, AFailingCellEndsThePaintWithAnErrorRow) {
  const auto folder = Folder("page", 70);
  // The paints inside Show already meet this error, but their rows are discarded there. The
  // repaint then logs the start and the error, with neither a cell list nor a closing row, and the
  // exception does not leave the paint.
  Held(folder, 3)->throwOnName = true;
  Show(folder, 1);
  EXPECT_EQ(PaintRows(),
            (QStringList{"OFVP|@UpdateRedraw:Redraw:start", "!OFVP|Err@UpdateRedraw:name unreadable"}));
}

TEST_F(GridPanelTest, HeadLineStripAndRubberBand) {
  Show(Folder("page", 71), 1);
  // Serves as the reference for the banded picture, so the cells beneath the band need no fixed
  // colours.
  const QImage plain = panel_.grab().toImage();
  // Black at a third over white, right of the text.
  EXPECT_NEAR(plain.pixelColor(1018, 2).red(), 171, 2);
  EXPECT_EQ(plain.pixelColor(1018, 2).red(), plain.pixelColor(1018, 2).blue());
  EXPECT_EQ(plain.pixelColor(1018, 20), kBackground);

  // Pressed at (300, 200), the mouse last seen at (100, 100).
  panel_.MouseClickInfo = std::make_shared<ClickInfo>(300, 200);
  panel_.StatesDragType = 2;
  panel_.LastMousePoint = {100, 100};
  const QImage banded = panel_.grab().toImage();
  // The band runs from (100, 100) to (300, 200), up and left of the press, so its last column is
  // 299 and its last row 199.
  for (const QPoint outline : {QPoint(100, 150), QPoint(299, 150), QPoint(200, 100), QPoint(200, 199)})
    EXPECT_EQ(banded.pixelColor(outline), QColor(Qt::white)) << outline.x() << "," << outline.y();
  // The fill darkens by a quarter: a channel of 200 beneath it becomes 150. The tolerance of 2
  // allows for rounding.
  for (const QPoint inside : {QPoint(150, 150), QPoint(250, 120), QPoint(298, 198)}) {
    const QColor under = plain.pixelColor(inside);
    EXPECT_NEAR(banded.pixelColor(inside).red(), under.red() * 0.75, 2) << inside.x() << "," << inside.y();
    EXPECT_NEAR(banded.pixelColor(inside).green(), under.green() * 0.75, 2) << inside.x() << "," << inside.y();
  }
  EXPECT_EQ(banded.pixelColor(301, 150), plain.pixelColor(301, 150));
  // A drag of items draws no band.
  panel_.StatesDragType = 1;
  EXPECT_EQ(panel_.grab().toImage(), plain);
}

TEST_F(GridPanelTest, OneCellRepaintsAloneAndOnlyOnThePage) {
  Show(Folder("hundred", 100), 21);
  // From item 21 a page of 70 ends at 90, so 20 and 91 are its nearest neighbours outside and must
  // cause no paint. Item 35 is cell 35 - 21 = 14.
  panel_.RequestRedrawAtNum(20);
  panel_.RequestRedrawAtNum(91);
  panel_.RequestRedrawAtNum(35);  // cell 14: row 1, column 4
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !paints_.regions.empty(); }));
  const sRect cell = panel_.GetGrid().CellRect(14);
  // Checked with ASSERT because the next line reads element 0.
  ASSERT_EQ(paints_.regions.size(), 1u);
  EXPECT_EQ(paints_.regions[0], QRegion(Coordinates::sRectToRBRect(Coordinates::sRectOffset(cell, -2))));
  EXPECT_EQ(PanelRows(), (QStringList{"OFVP|@UpdateRedraw:Redraw:start", "OFVP|Redrawed: 35",
                                                             "OFVP|@UpdateRedraw:Redraw:fin"}));
}

TEST_F(GridPanelTest, ReplacingTheFolderReleasesAllButThePage) {
  const auto folder = Folder("three hundred", 300);
  for (int n = 1; n <= 300; ++n) Held(folder, n)->Hold(Square(16));
  panel_.resize(1024, 768);
  panel_.SetFolder(folder);
  panel_.SetFirstNum(71);
  log_.Take();
  // The old folder's page is 71 to 71 + 70 - 1 = 140. Those previews stay held, while the items
  // before and after it give theirs up.
  panel_.SetFolder(Folder("next", 3));
  for (int n = 1; n <= 300; ++n)
    EXPECT_EQ(Held(folder, n)->IsPreviewLoaded(), n >= 71 && n <= 140) << n;
  EXPECT_EQ(log_.Take(QStringLiteral("OFVPanel|")), QStringList{"OFVPanel|Folder Released."});

  const auto next = panel_.CrFolder();
  panel_.Event_Close();
  // Closing again must do nothing: the rows below hold one release and one close message for both
  // calls.
  panel_.Event_Close();
  EXPECT_EQ(log_.Take(), (QStringList{"OFVPanel|Folder Released.", "Panel|パネルをクローズします"}));
  EXPECT_NE(panel_.CrFolder(), next);
}

TEST_F(GridPanelTest, SetFolderRecordsExistingFoldersEveryTime) {
  std::vector<fs::path> history;
  auto search = std::make_shared<TestSupport::FakeSearch>();
  // history is declared before the fake and its scope, so it outlives the callback that refers to
  // it.
  search->historyAdd = [&](const fs::path& folder) { history.push_back(folder); };
  ServiceScope searchScope = SearchService::Install(search);
  const auto folder = Folder("shown", 2);
  panel_.SetFolder(folder);
  log_.Take();
  // Setting the folder already shown is not skipped: it is released and recorded again.
  panel_.SetFolder(folder);
  EXPECT_EQ(log_.Take(QStringLiteral("OFVPanel|")), QStringList{"OFVPanel|Folder Released."});
  EXPECT_EQ(history, (std::vector<fs::path>{folder->FolderItem(), folder->FolderItem()}));

  const auto gone = Folder("gone", 0);
  fs::remove_all(gone->FolderItem());
  // A folder whose directory has gone is still accepted and shown, but the history stays at two
  // entries.
  panel_.SetFolder(gone);
  EXPECT_EQ(panel_.CrFolder(), gone);
  EXPECT_EQ(history.size(), 2u);
}

TEST_F(GridPanelTest, WithoutAFolderEveryCallGetsANewEmptyFolderAndAnErrorRow) {
  panel_.SetFolder(Folder("shown", 2));
  panel_.SetFolder(nullptr);
  EXPECT_EQ(panel_.Count(), 0);
  log_.Take();
  // Both results are kept alive, so the second cannot reuse the first one's address and the
  // comparison means something.
  const auto first = panel_.CrFolder();
  const auto second = panel_.CrFolder();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->Count(), 0);
  const QString row = QStringLiteral("!OFVP|無効なフォルダ要求です（エラーは回避されます）");
  EXPECT_EQ(log_.Take(QStringLiteral("!OFVP|")), (QStringList{row, row}));
}

TEST_F(GridPanelTest, OpensOnceAndTheBaseAnswersNeutrally) {
  int opened = 0;
  panel_.Open = [&] { ++opened; };
  panel_.Event_Open();
  panel_.Event_Open();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(panel_.focusPolicy(), Qt::StrongFocus);
  EXPECT_TRUE(panel_.acceptDrops());

  // The base class holds no page, so its answers are empty or zero and its first number is stored
  // as given, where a GridPage would raise 0 to 1.
  OrvelPanelBase base;
  EXPECT_FALSE(base.PostKeyEvent(QStringLiteral("a")));
  EXPECT_EQ(base.ViewRange(), (Coordinates::sRange{0, 0}));
  EXPECT_EQ(base.GetXCount(), 0);
  EXPECT_TRUE(base.GetPreview().isNull());
  EXPECT_EQ(base.ViewObject(), &base);
  base.SetFirstNum(-5);  // no clamping
  EXPECT_EQ(base.FirstNum(), -5);
}

// Runs under QT_SCALE_FACTOR=1.5 (ctest's panels_sf15).
TEST_F(GridPanelTest, Sf15_ACellDrawsThePreviewTheLoaderMadeAtItsScale) {
  // The ratio is fixed when the application starts, so a test cannot switch it and skips itself in
  // an ordinary run.
  if (panel_.devicePixelRatioF() != 1.5) GTEST_SKIP() << "needs QT_SCALE_FACTOR=1.5 (ctest runs it as panels_sf15)";
  const auto folder = Folder("scaled", 1);
  Held(folder, 1)->Hold(Square(112));  // trunc(75 x 1.5)
  panel_.ChangeSize(75);
  Show(folder, 1);
  const QImage shown = panel_.grab().toImage();
  EXPECT_EQ(panel_.ViewSettings.Scale, 1.5);
  const sRect area = OrvelFileView::GetImgAria(
      panel_.ViewSettings, QFontMetricsF(OrvelFileView::StyleTextFont(false)).height());
  const sRect cell = panel_.GetGrid().CellRect(0);
  // The cell's and the picture's offsets are in points, while the grabbed image is in device
  // pixels; hence the factor 1.5 on their sum.
  const QPoint centre(static_cast<int>((cell.x + area.x + area.w / 2) * 1.5),
                      static_cast<int>((cell.y + area.y + area.h / 2) * 1.5));
  EXPECT_EQ(shown.pixelColor(centre), kPreviewColor);
}

}  // namespace PanelTest
