#include "PrefsTestSupport.h"

#include "widgets/AppResources.h"

#include <QFontMetricsF>

#include <cmath>

namespace PrefsTest {
namespace {

// A list laid out as the preferences window lays out its page list, with four rows.
class GradeListTest : public ::testing::Test {
 protected:
  GradeListTest() {
    list_.resize(158, 476);
    list_.Model().DefaultRowHeight = 36;
    list_.Model().TextSize = 16;
    for (const char* text : {"A", "B", "C", "D"}) list_.AddRow(QString::fromLatin1(text));
    QObject::connect(&list_, &GradeList::Change, [this] { changes_.push_back(list_.ListIndex()); });
  }

  GradeList list_;
  std::vector<int64_t> changes_;  // ListIndex at each Change
};

TEST_F(GradeListTest, APressSelectsTheRowUnderItAndBelowTheRowsNone) {
  struct Case {
    double y;
    int64_t row;
  };
  for (const Case& c : {Case{35, 0}, Case{36, 1}, Case{143, 3}, Case{144, -1}}) {
    list_.Model().ListIndex = 2;  // set directly: no Change
    changes_.clear();
    Press(&list_, c.y);
    EXPECT_EQ(list_.ListIndex(), c.row) << c.y;
    EXPECT_EQ(changes_, std::vector<int64_t>{c.row}) << c.y;
  }
}

TEST_F(GradeListTest, SelectingTheSelectedRowRaisesNothingButAMissingRowAlwaysDoes) {
  Press(&list_, 10);
  EXPECT_TRUE(changes_.empty());
  list_.SelectAtIndex(2);
  list_.SelectAtIndex(2);
  EXPECT_EQ(changes_, std::vector<int64_t>{2});
  // Compared with the index asked for: -5 is never the stored -1, so each request counts.
  list_.SelectAtIndex(-5);
  list_.SelectAtIndex(-5);
  EXPECT_EQ(changes_, (std::vector<int64_t>{2, -1, -1}));
  list_.SelectAtIndex(4);
  EXPECT_EQ(list_.ListIndex(), -1);
}

TEST(GradeListOpenTest, ARowHeightBelowOneIsThirtySixBeforeTheOwnersOpen) {
  for (int64_t height : {int64_t{0}, int64_t{-3}}) {
    GradeList list;
    list.Model().DefaultRowHeight = height;
    int64_t seen = -1;
    QObject::connect(&list, &GradeList::Open, [&] { seen = list.Model().DefaultRowHeight; });
    list.RunOpen();
    EXPECT_EQ(seen, 36) << height;
  }
}

TEST(GradeListModelTest, ACaptionStandsBesideItsIconOrTenFromTheEdge) {
  GradeListModel model;
  model.DefaultRowHeight = 36;
  QImage icon(24, 24, QImage::Format_ARGB32);
  icon.fill(Qt::red);
  model.AddRow(QStringLiteral("plain"));
  model.AddRow(QStringLiteral("with icon"), icon);
  QFont font = QApplication::font();
  font.setPixelSize(16);
  const QFontMetricsF metrics(font);
  const int baseline = static_cast<int>(std::trunc(metrics.ascent() + (36 - metrics.height()) * 0.5));

  const GradeListModel::RowPlacement plain = model.Place(0, metrics);
  EXPECT_EQ(plain.captionX, 10);
  EXPECT_EQ(plain.baseline, baseline);
  const GradeListModel::RowPlacement withIcon = model.Place(1, metrics);
  EXPECT_EQ(withIcon.captionX, 36);
  EXPECT_EQ(withIcon.icon, QPointF(2, 6));
  EXPECT_EQ(withIcon.baseline, baseline);
}

TEST_F(GradeListTest, OnlyTheSelectedRowIsPaintedOverTheRowPicture) {
  list_.SelectAtIndex(1);
  const QImage painted = list_.grab().toImage();
  const QImage background = AppResources::PicLBRowImg();
  // A point of the selected row away from its caption shows the picture's leftmost column.
  const QColor selected = painted.pixelColor(150, 36 + 18);
  const QColor expected = background.isNull() ? list_.palette().color(QPalette::Highlight)
                                              : background.pixelColor(0, background.height() / 2);
  // Nearest row of the picture: a neighbouring row of a gradient may differ slightly.
  EXPECT_NEAR(selected.red(), expected.red(), 8);
  EXPECT_NEAR(selected.green(), expected.green(), 8);
  EXPECT_NEAR(selected.blue(), expected.blue(), 8);
  EXPECT_NE(painted.pixelColor(150, 18), selected);
  EXPECT_NE(painted.pixelColor(150, 72 + 18), selected);
}

}  // namespace
}  // namespace PrefsTest
