#include "browser/FolderViewerDirTree.h"

#include "../support/TestSupport.h"
#include "BrowserTestSupport.h"
#include "ThemeFixture.h"
#include "core/Clock.h"
#include "core/InputState.h"
#include "files/OrvelFile.h"
#include "widgets/BallonViewer.h"
#include "widgets/MouseWatcher.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <set>

namespace dir_tree_test {

namespace fs = std::filesystem;

constexpr int64_t kMs = 1000;  // the clock counts microseconds

// Records the rows whose background it paints.
class RecordingDirTree : public FolderViewerDirTree {
 public:
  std::set<int64_t> painted;
  // Lays out the rows now rather than from the view's timer.
  void LayOut() { executeDelayedItemsLayout(); }

 protected:
  bool CellBackgroundPaintEvent(QPainter& g, int64_t row, int column, const QRect& cell) override {
    painted.insert(row);
    return FolderViewerDirTree::CellBackgroundPaintEvent(g, row, column, cell);
  }
};

// Two volumes named "vol": a/vol with the folders One, Three and Two, whose rows have yellow
// icons, and b/vol, which is missing, so that its row has none. White rows with black text.
// The pointer is scripted and the watcher's checks are made by hand on the fake clock. The
// window lies away from the offscreen pointer, which would otherwise enter it.
// Rows once a/vol is expanded: 0 vol, 1 One, 2 Three, 3 Two, 4 vol.
class FolderViewerDirTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"a/vol/One", "a/vol/Two", "a/vol/Three"}) fs::create_directories(Root() / d);
    MivoDirTree::SetVolumeSource([this] { return std::vector<fs::path>{Root() / "a/vol", Root() / "b/vol"}; });
    OrvelFile::SetIconSource([](const fs::path&, const QSize& size) {
      QImage icon(size, QImage::Format_ARGB32_Premultiplied);
      icon.fill(Qt::yellow);
      return icon;
    });
    ASSERT_TRUE(themes_.Apply(QStringLiteral("plain"), {"app.folderView.dirList.*fillColor=[&cFFFFFF]",
                                                        "app.folderView.dirList.*textColor=[&c000000]",
                                                        "app.folderView.dirList.*textSize=[12]"}));
    tree_.setGeometry(400, 300, 220, 300);
    tree_.show();
    tree_.Init(false);
    tree_.SetExpanded(0, true);
    ASSERT_EQ(tree_.RowCount(), 5);
    tree_.LayOut();
    Repainted();
  }
  void TearDown() override {
    BrowserTest::AwaitBackgroundWork();
    MivoDirTree::SetVolumeSource(nullptr);
    OrvelFile::SetIconSource(nullptr);
  }

  fs::path Root() const { return temp_.Path(); }
  QRect RowRect(int64_t row) const { return tree_.visualRect(tree_.model()->index(int(row), 0)); }
  QPoint RowPoint(int64_t row, int dx = 0) const { return RowRect(row).center() + QPoint(dx, 0); }
  QPoint BelowRows() const { return QPoint(40, RowRect(4).bottom() + 40); }
  QPoint Global(QPoint p) const { return tree_.viewport()->mapToGlobal(p); }

  void Enter(QPoint p) {
    input_->MoveTo(Global(p).x(), Global(p).y());
    QEnterEvent ev(p, p, Global(p));
    QCoreApplication::sendEvent(tree_.viewport(), &ev);
  }
  void Move(QPoint p) {
    input_->MoveTo(Global(p).x(), Global(p).y());
    QMouseEvent ev(QEvent::MouseMove, p, Global(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree_.viewport(), &ev);
  }
  void Leave() {
    QEvent ev(QEvent::Leave);
    QCoreApplication::sendEvent(tree_.viewport(), &ev);
  }
  // One watcher period passes and the watcher checks the pointer.
  void Tick() {
    clock_->Advance(FolderViewerDirTree::kRestPeriodMs * kMs);
    if (tree_.MouseStopWatcher()) tree_.MouseStopWatcher()->Action();
  }
  // The rows repainted by the updates asked for since the last call. Only called while no
  // watcher waits: its own timer may run meanwhile.
  std::set<int64_t> Repainted() {
    tree_.painted.clear();
    TestSupport::PumpUntil([&] { return !tree_.painted.empty(); }, 2000);
    return tree_.painted;
  }
  fs::path BalloonTarget() const {
    BallonViewer* balloon = tree_.PreviewBallon();
    return balloon && balloon->PreviewTarget() ? balloon->PreviewTarget()->FolderItem() : fs::path();
  }
  QImage Shot() { return tree_.viewport()->grab().toImage(); }

  std::shared_ptr<Clock::FakeClock> clock_ = std::make_shared<Clock::FakeClock>(5000 * kMs);
  Clock::ScopedClock scopedClock_{clock_};
  ScopedFakeInput input_;
  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  ThemeTest::Themes themes_;
  TestSupport::ScopedTempDir temp_;
  RecordingDirTree tree_;
};

// A tree made under a theme whose colours are not the system's (a dark theme over a light
// desktop): the theme's fill reaches the tree's bottom edge below the last row, and the selected
// row's highlight spans the whole row, its indentation included. No part shows the system's list
// colour.
TEST_F(FolderViewerDirTreeTest, TheThemesFillReachesTheBottomAndTheSelectionSpansTheRow) {
  ASSERT_TRUE(themes_.Apply(QStringLiteral("dark"), {"app.folderView.dirList.*fillColor=[&c242424]",
                                                       "app.folderView.dirList.*textColor=[&cE0E0E0]",
                                                       "app.folderView.dirList.*textSize=[12]"}));
  const QRgb fill = qRgb(0x24, 0x24, 0x24);
  RecordingDirTree tree;
  tree.setGeometry(400, 300, 220, 300);
  tree.show();
  tree.Init(false);
  tree.SetExpanded(0, true);
  ASSERT_EQ(tree.RowCount(), 5);
  tree.SetListIndex(1);  // "One", one level in
  tree.LayOut();
  const QImage shot = tree.viewport()->grab().toImage();
  const auto row = [&tree](int r) { return tree.visualRect(tree.model()->index(r, 0)); };
  ASSERT_LT(row(4).bottom() + 40, shot.height());
  for (const int y : {row(4).bottom() + 1, row(4).bottom() + 40, shot.height() - 1})
    for (const int x : {0, 110, shot.width() - 1})
      EXPECT_EQ(shot.pixel(x, y), fill) << "below the rows at " << x << "," << y;
  const QRect selected = row(1);
  const QRgb highlight = shot.pixel(selected.right() - 4, selected.center().y());
  EXPECT_NE(highlight, fill);
  for (const int x : {0, HierListBox::kIndent, 2 * HierListBox::kIndent - 1})
    EXPECT_EQ(shot.pixel(x, selected.top() + 2), highlight) << "the selected row's indentation at x " << x;
  EXPECT_EQ(shot.pixel(0, row(3).center().y()), fill) << "an unselected row's indentation";
}

TEST_F(FolderViewerDirTreeTest, OpenTakesTheStyleAndThePointerRowIsFramedUnlessSelected) {
  EXPECT_EQ(tree_.FillColor, QColor(255, 255, 255));
  EXPECT_EQ(tree_.TextColor, QColor(0, 0, 0));
  EXPECT_EQ(tree_.font().pixelSize(), 12);
  tree_.SetListIndex(2);
  Enter(RowPoint(1));
  Tick();
  ASSERT_EQ(tree_.FocusRowIndex(), 1);

  QImage shot = Shot();
  const QRect framed = RowRect(1), plain = RowRect(3);
  // 0.8 x 255 + 0.2 x 0, truncated, on every edge; the inside keeps the fill.
  const QRgb grey = qRgb(204, 204, 204);
  EXPECT_EQ(shot.pixel(framed.left(), framed.center().y()), grey);
  EXPECT_EQ(shot.pixel(framed.right(), framed.center().y()), grey);
  EXPECT_EQ(shot.pixel(framed.right() - 4, framed.top()), grey);
  EXPECT_EQ(shot.pixel(framed.right() - 4, framed.bottom()), grey);
  EXPECT_EQ(shot.pixel(framed.right() - 4, framed.center().y()), qRgb(255, 255, 255));
  EXPECT_EQ(shot.pixel(plain.right() - 4, plain.top()), qRgb(255, 255, 255));

  // Under the pointer, the selected row keeps the list's selection: no frame, no white fill.
  Move(RowPoint(2));
  ASSERT_EQ(tree_.FocusRowIndex(), 2);
  shot = Shot();
  const QRect selected = RowRect(2);
  for (int y : {selected.top(), selected.center().y(), selected.bottom()}) {
    const QRgb selection = shot.pixel(selected.right() - 4, y);
    EXPECT_NE(selection, qRgb(255, 255, 255)) << y;
    EXPECT_NE(selection, grey) << y;
  }
  EXPECT_EQ(shot.pixel(framed.right() - 4, framed.top()), qRgb(255, 255, 255));
}

TEST_F(FolderViewerDirTreeTest, ARowHoldsItsIconAndTheWholeTextLineUnderscoresIncluded) {
  const QFontMetrics metrics(tree_.font());
  for (int64_t row = 0; row < tree_.RowCount(); ++row) {
    SCOPED_TRACE(row);
    // The text is drawn a pixel below the line's centre: its descent needs that pixel too.
    EXPECT_GE(RowRect(row).height(), metrics.height() + 2);
    EXPECT_GE(RowRect(row).height(), 16);
  }
}

TEST_F(FolderViewerDirTreeTest, RowsWithAnIconStartTheirText20PointsFurtherRight) {
  const QImage shot = Shot();
  // The first column right of the disclosure triangle holding a dark (text) pixel; -1 for none.
  auto textStart = [&](int64_t row) {
    const QRect r = RowRect(row);
    for (int x = r.left() + HierListBox::kIndent; x <= r.right(); ++x)
      for (int y = r.top(); y <= r.bottom(); ++y)
        if (qGray(shot.pixel(x, y)) < 100) return x;
    return -1;
  };
  auto hasIcon = [&](int64_t row) {
    const QRect r = RowRect(row);
    for (int x = r.left(); x <= r.right(); ++x)
      if (shot.pixel(x, r.center().y()) == qRgb(255, 255, 0)) return true;
    return false;
  };
  ASSERT_EQ(tree_.Cell(0, 0), tree_.Cell(4, 0));
  EXPECT_TRUE(hasIcon(0));
  EXPECT_FALSE(hasIcon(4));
  ASSERT_GE(textStart(4), 0);
  EXPECT_EQ(textStart(0) - textStart(4), 20);
}

TEST_F(FolderViewerDirTreeTest, TheBalloonShowsAtTheFirstRestAndFollowsThePointerUntilItLeaves) {
  Enter(RowPoint(1));
  ASSERT_NE(tree_.MouseStopWatcher(), nullptr);
  EXPECT_EQ(tree_.MouseStopWatcher()->Period(), 250);
  EXPECT_EQ(tree_.PreviewBallon(), nullptr);
  Tick();
  EXPECT_TRUE(tree_.ShouldShowBallon());
  BallonViewer* balloon = tree_.PreviewBallon();
  ASSERT_NE(balloon, nullptr);
  EXPECT_TRUE(balloon->isVisible());
  EXPECT_EQ(BalloonTarget(), Root() / "a/vol/One");
  EXPECT_EQ(tree_.FocusRowIndex(), 1);
  // Beside the row: the tip aims into the row's height, the body lies off the tree's width.
  const QRect row = QRect(Global(RowRect(1).topLeft()), RowRect(1).size());
  const QRect treeOnScreen(tree_.mapToGlobal(QPoint(0, 0)), tree_.size());
  EXPECT_GE(balloon->PDirection.y, row.top());
  EXPECT_LE(balloon->PDirection.y, row.bottom() + 1);
  EXPECT_TRUE(balloon->geometry().left() >= treeOnScreen.right() || balloon->geometry().right() <= treeOnScreen.left())
      << balloon->geometry().x() << " " << treeOnScreen.x();
  // The framed row repaints, and a new balloon window has the whole list repainted once more.
  EXPECT_TRUE(Repainted().count(1));
  Repainted();

  // Within the row: nothing new.
  const auto shownTarget = balloon->PreviewTarget();
  Move(RowPoint(1, 30));
  EXPECT_EQ(tree_.PreviewBallon(), balloon);
  EXPECT_EQ(balloon->PreviewTarget(), shownTarget);

  // To another row: the same balloon shows that folder.
  Move(RowPoint(3));
  EXPECT_EQ(tree_.PreviewBallon(), balloon);
  EXPECT_EQ(BalloonTarget(), Root() / "a/vol/Two");
  EXPECT_EQ(tree_.FocusRowIndex(), 3);
  Repainted();

  // Both rows repaint. Asked of the tree directly, so that the view's own hover tracking (which
  // follows mouse events) repaints nothing here.
  tree_.UpdateBallon(RowPoint(1).x(), RowPoint(1).y());
  std::set<int64_t> repainted = Repainted();
  EXPECT_TRUE(repainted.count(1) && repainted.count(3)) << repainted.size();
  EXPECT_FALSE(repainted.count(0));
  Move(RowPoint(3));
  Repainted();

  // Over no row the balloon closes; back on a row it shows at once.
  Move(BelowRows());
  EXPECT_EQ(tree_.PreviewBallon(), nullptr);
  EXPECT_EQ(tree_.FocusRowIndex(), -1);
  Move(RowPoint(2));
  ASSERT_NE(tree_.PreviewBallon(), nullptr);
  EXPECT_EQ(BalloonTarget(), Root() / "a/vol/Three");
  Repainted();

  // Leaving closes it and repaints the last row (directly again: the view repaints its hover
  // row on leaving too).
  tree_.MouseExit();
  EXPECT_TRUE(Repainted().count(2));
  Leave();
  EXPECT_EQ(tree_.PreviewBallon(), nullptr);
  EXPECT_EQ(tree_.MouseStopWatcher(), nullptr);
  EXPECT_FALSE(tree_.ShouldShowBallon());
  EXPECT_EQ(tree_.FocusRowIndex(), -1);
  EXPECT_EQ(tree_.LastPreviewItem(), nullptr);

  // Back over the same row: nothing until it rests again.
  Enter(RowPoint(2));
  Move(RowPoint(2, 10));
  Tick();
  EXPECT_EQ(tree_.PreviewBallon(), nullptr);
  Tick();
  ASSERT_NE(tree_.PreviewBallon(), nullptr);
  EXPECT_EQ(BalloonTarget(), Root() / "a/vol/Three");
}

TEST_F(FolderViewerDirTreeTest, RestingBelowTheLastRowEntersBalloonModeWithoutABalloon) {
  Enter(BelowRows());
  Tick();
  EXPECT_TRUE(tree_.ShouldShowBallon());
  EXPECT_EQ(tree_.PreviewBallon(), nullptr);
  EXPECT_EQ(tree_.FocusRowIndex(), -1);
  Move(RowPoint(3));
  ASSERT_NE(tree_.PreviewBallon(), nullptr);
  EXPECT_EQ(BalloonTarget(), Root() / "a/vol/Two");
}

TEST_F(FolderViewerDirTreeTest, APointerThatKeepsMovingForTenSecondsGetsNoBalloonUntilItReenters) {
  Enter(RowPoint(1));
  for (int i = 1; i <= 44; ++i) {  // 11 s
    Move(RowPoint(1 + i % 3, i % 7));
    Tick();
  }
  EXPECT_EQ(tree_.PreviewBallon(), nullptr);
  // Still now, but the watcher has given up.
  Tick();
  Tick();
  EXPECT_FALSE(tree_.ShouldShowBallon());
  EXPECT_EQ(tree_.PreviewBallon(), nullptr);

  Leave();
  Enter(RowPoint(1));
  Tick();
  EXPECT_NE(tree_.PreviewBallon(), nullptr);
}

TEST_F(FolderViewerDirTreeTest, TheOwnerHandlesOnlyTheEventsItSet) {
  EXPECT_FALSE(tree_.IsEventImplemented(QStringLiteral("Change")));
  tree_.Change = [](MivoFolderTreeListItem::Ptr) {};
  EXPECT_TRUE(tree_.IsEventImplemented(QStringLiteral("Change")));
  tree_.CellBackDropPaint = [](QPainter&, int64_t, int64_t) { return true; };
  for (const char* own : {"CellBackDropPaint", "CellTextPaint", "MouseMove", "MouseExit", "MouseEnter"})
    EXPECT_FALSE(tree_.IsEventImplemented(QString::fromLatin1(own))) << own;
}

}  // namespace dir_tree_test
