/*
 * Checks the window that lists registered picture records with their count and memory total, and
 * previews the selected one. The fixture empties the MPicMng registry before and after its cases,
 * and Register adds a record of a picture that the case itself must keep alive. Cases register
 * before Open, which is expected to show the records at once; later changes are brought in by
 * UpdateView or the UpdateNow button, not by waiting for the timer. Widgets are reached by object
 * name through the open window, so Open comes before any lookup. The preview's geometry is also
 * checked on its own, without a window.
 */
#include "picview/WinMPicViewer.h"

#include "core/MPicMng.h"
#include "core/MPictureRef.h"
#include "support/PlainLabels.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class WinMPicViewerTest : public ::testing::Test {
 protected:
  WinMPicViewerTest() { MPicMng::ResetForTesting(); }
  // The window is one shared instance, so it has to be gone before the next case calls Open.
  // Closing needs the event loop to finish the job, hence the pump; the registry is emptied only
  // after that.
  ~WinMPicViewerTest() override {
    if (window_) window_->close();
    TestSupport::PumpUntil([this] { return window_.isNull(); });
    MPicMng::ResetForTesting();
  }

  WinMPicViewer* Open() {
    window_ = WinMPicViewer::Instance();
    return window_;
  }
  template <class T>
  T* Control(const char* name) {
    // The search covers nested children and needs both the name and the widget type to match.
    T* control = window_->findChild<T*>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QTreeWidget* List() { return Control<QTreeWidget>("LBRefs"); }
  QString Text(const char* label) { return Control<QLabel>(label)->text(); }
  // Reads all seven columns as text. The row must exist, which is why callers assert the row count
  // first.
  QStringList Row(int index) {
    QStringList cells;
    QTreeWidgetItem* row = List()->topLevelItem(index);
    for (int c = 0; c < 7; ++c) cells << row->text(c);
    return cells;
  }

  // A registered record of a live picture of one colour; the test keeps the picture.
  std::shared_ptr<const QImage> Register(int w, int h, QColor colour = Qt::white) {
    auto image = MPicMng::NewMPicture(w, h, 32, 1, 1);
    image.fill(colour);
    auto picture = std::make_shared<const QImage>(image);
    // The record does not keep the picture alive: once the returned pointer is dropped, a refresh
    // treats it as released.
    MPicMng::RegisterForTesting(std::make_shared<MPictureRef>(picture));
    return picture;
  }

  // Turns null by itself when the window is deleted, which is what the pumps wait for.
  QPointer<WinMPicViewer> window_;
};

TEST_F(WinMPicViewerTest, WindowExistsOnceWithItsControls) {
  WinMPicViewer* window = Open();
  EXPECT_EQ(WinMPicViewer::Instance(), window);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Picture memory status"));
  EXPECT_EQ(window->size(), QSize(704, 400));
  EXPECT_EQ(window->minimumSize(), QSize(64, 64));
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(Text("Label1"), QStringLiteral("Count :"));
  EXPECT_EQ(TestSupport::LabelsNotPlain(*window), QStringList());
  EXPECT_EQ(Text("Label2"), QStringLiteral("Momory :"));
  EXPECT_EQ(Control<QCheckBox>("CBShowReleased")->text(), QStringLiteral("ShowReleased"));
  EXPECT_FALSE(Control<QCheckBox>("CBShowReleased")->isChecked());
  EXPECT_EQ(Control<QCheckBox>("CBShowReleased1")->text(), QStringLiteral("AutoUpdate"));
  EXPECT_EQ(Control<QPushButton>("PushButton1")->text(), QStringLiteral("UpdateNow"));
  EXPECT_EQ(List()->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(List()->headerItem()->text(6), QStringLiteral("depth"));
  const int widths[] = {66, 66, 88, 88, 44, 44, 44};  // 15/15/20/20/10/10/10 % of 442
  for (int c = 0; c < 7; ++c) EXPECT_EQ(List()->columnWidth(c), widths[c]) << c;

  auto* timer = Control<QTimer>("TUpdate");
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 3000);
  EXPECT_FALSE(timer->isSingleShot());
  // This box is the AutoUpdate one, whatever its name suggests: the first click stops the running
  // timer, the second starts it again.
  QTest::mouseClick(Control<QCheckBox>("CBShowReleased1"), Qt::LeftButton);
  EXPECT_FALSE(timer->isActive());
  QTest::mouseClick(Control<QCheckBox>("CBShowReleased1"), Qt::LeftButton);
  EXPECT_TRUE(timer->isActive());

  // The canvas follows the window on every side, the list stays.
  window->resize(804, 450);
  // The right edge is 474 + 310 = 784 and the bottom 139 + 291 = 430, both 20 short of the
  // window's 804 x 450.
  EXPECT_EQ(Control<QWidget>("CaView")->geometry(), QRect(474, 139, 310, 291));
  EXPECT_EQ(List()->geometry(), QRect(20, 14, 442, 366));

  window->close();
  // A null pointer here shows that closing deletes the window instead of hiding it, so the next
  // Open cannot get the old one back.
  EXPECT_TRUE(TestSupport::PumpUntil([this] { return window_.isNull(); }));
  EXPECT_NE(Open(), nullptr);
}

TEST_F(WinMPicViewerTest, EmptyRegistryAndTheNilRow) {
  WinMPicViewer* window = Open();
  EXPECT_EQ(List()->topLevelItemCount(), 0);
  EXPECT_EQ(Text("LaCount"), QStringLiteral("0"));
  // The amount has no leading zero, so an empty total reads .0KB.
  EXPECT_EQ(Text("LaMem"), QStringLiteral(".0KB"));

  window->AddRow(nullptr);
  ASSERT_EQ(List()->topLevelItemCount(), 1);
  EXPECT_EQ(Row(0), (QStringList{"Nil", "", "", "", "", "", ""}));
}

TEST_F(WinMPicViewerTest, RecordsListedCountedAndReleased) {
  MPicMng::SetIsDebug(true);  // keeps released records for the list
  auto picture = Register(40, 30);
  WinMPicViewer* window = Open();
  ASSERT_EQ(List()->topLevelItemCount(), 1);
  QStringList row = Row(0);
  EXPECT_GT(row[0].toLongLong(), 0);
  EXPECT_EQ(row[1], QStringLiteral("Alive"));
  EXPECT_FALSE(row[2].isEmpty());
  // Column 3 stays empty while the picture lives and is filled once it is released; width, height
  // and depth follow.
  EXPECT_EQ(row.mid(3), (QStringList{"", "40", "30", "32"}));
  EXPECT_EQ(Text("LaCount"), QStringLiteral("1"));

  picture.reset();
  window->UpdateView();
  EXPECT_EQ(List()->topLevelItemCount(), 0);  // released ones only on request
  EXPECT_EQ(Text("LaCount"), QStringLiteral("0"));
  EXPECT_EQ(Text("LaMem"), QStringLiteral(".0KB"));
  Control<QCheckBox>("CBShowReleased")->setChecked(true);
  // The click makes the refresh explicit, so the case does not rely on the check box refreshing
  // the list.
  QTest::mouseClick(Control<QPushButton>("PushButton1"), Qt::LeftButton);
  ASSERT_EQ(List()->topLevelItemCount(), 1);
  row = Row(0);
  EXPECT_EQ(row[1], QStringLiteral("Released"));
  EXPECT_FALSE(row[3].isEmpty());
  // A released record gets a row but adds nothing to the count or the memory total.
  EXPECT_EQ(Text("LaCount"), QStringLiteral("0"));
  EXPECT_EQ(Text("LaMem"), QStringLiteral(".0KB"));
}

TEST_F(WinMPicViewerTest, TotalAndSelectionSurviveARefresh) {
  auto first = Register(100, 100);
  auto second = Register(100, 100);
  Open();
  EXPECT_EQ(Text("LaCount"), QStringLiteral("2"));
  EXPECT_EQ(Text("LaMem"), QStringLiteral("78.1KB"));  // 80000 bytes

  // The second row is used because falling back to the first one would otherwise go unnoticed. Its
  // id is kept rather than the item, so the check also holds if the refresh makes new items.
  const QString selectedId = List()->topLevelItem(1)->text(0);
  List()->setCurrentItem(List()->topLevelItem(1));
  QTest::mouseClick(Control<QPushButton>("PushButton1"), Qt::LeftButton);
  const QList<QTreeWidgetItem*> selected = List()->selectedItems();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0]->text(0), selectedId);
}

// The scale is the smallest of 1, canvas width / picture width and canvas height / picture height.
// For 420 x 120 that is 210 / 420 = 0.5, giving 210 x 60; the spare height of 181 is halved and
// rounded down to 90.
TEST(WinMPicViewerPreview, ShrinksToFitNeverEnlargesAndCentres) {
  const struct {
    QSize canvas, picture;
    QRect expected;
  } cases[] = {
      {{210, 241}, {40, 30}, {85, 105, 40, 30}},     // smaller: own size, centred
      {{210, 241}, {420, 120}, {0, 90, 210, 60}},    // wider: half size
      {{210, 241}, {100, 482}, {80, 0, 50, 241}},    // taller: half size
      {{210, 241}, {210, 241}, {0, 0, 210, 241}},    // exact
  };
  for (const auto& c : cases) EXPECT_EQ(WinMPicViewer::PreviewRect(c.canvas, c.picture), c.expected) << c.picture.width();
}

TEST_F(WinMPicViewerTest, PreviewDrawsTheSelectedPicture) {
  auto picture = Register(40, 30, Qt::red);
  Open();
  auto* canvas = Control<QWidget>("CaView");
  const QRect where = WinMPicViewer::PreviewRect(canvas->size(), QSize(40, 30));
  // Each call paints the canvas afresh, so a new selection shows without waiting for a paint
  // event. The image is in device pixels, so the point coordinates fit it at device scale 1.
  auto grabbed = [&] { return canvas->grab().toImage(); };
  EXPECT_NE(grabbed().pixel(where.center()), qRgb(255, 0, 0));  // nothing selected

  List()->setCurrentItem(List()->topLevelItem(0));
  const QImage shown = grabbed();
  EXPECT_EQ(shown.pixel(where.center()), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(where.topLeft()), qRgb(255, 0, 0));
  // One pixel beyond two opposite corners must not be red, which catches a picture drawn too large
  // or shifted.
  EXPECT_NE(shown.pixel(where.left() - 1, where.top()), qRgb(255, 0, 0));
  EXPECT_NE(shown.pixel(where.right() + 1, where.bottom()), qRgb(255, 0, 0));
}

}  // namespace
