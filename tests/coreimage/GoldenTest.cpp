// Every registered filter against the pictures of its reference implementation: at its defaults,
// at the ends of its table and dialog ranges, and at its row's further settings. The pictures
// are written only by scripts/regen-goldens.sh (the disabled test below).
#include "GoldenTable.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using FxFixtures::Settings;

// Walks the registered names, loads each filter's strip and checks the engine's render of case i
// against band i counted from the top. A missing row, picture or band ends the whole test through
// ASSERT; a pixel mismatch is an EXPECT, so the remaining cases and filters still report.
TEST(FxGoldenTest, EveryFilterMatchesItsReferencePictures) {
  const fx::Image input = fx::Image::FromPicture(FxFixtures::GoldenPicture());
  const QRect rect = FxFixtures::GoldenRect();
  const fx::Context context;
  for (const QString& name : fx::Filter::Names()) {
    SCOPED_TRACE(name.toStdString());
    const FxGolden::Row* row = FxGolden::RowOf(name);
    ASSERT_NE(row, nullptr) << "a filter without golden cases";
    const std::vector<Settings> cases = FxGolden::CasesOf(*row);
    QImage golden(FxGolden::GoldenPath(name));
    ASSERT_FALSE(golden.isNull()) << "no golden picture: run scripts/regen-goldens.sh";
    // Bands are found by position alone, so the strip must hold exactly one per case: three cases
    // need three times the height of the rect.
    ASSERT_EQ(golden.height(), rect.height() * int(cases.size())) << "cases changed: run scripts/regen-goldens.sh";
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(FxFixtures::Describe(cases[i]).toStdString());
      const QImage rendered = context.Render(FxFixtures::Apply(name, input, cases[i]), rect);
      const QImage expected = golden.copy(0, int(i) * rect.height(), rect.width(), rect.height());
      const FxFixtures::Difference d = FxFixtures::Compare(rendered, expected);
      // Two limits work together: a difference of 2 all over the picture would pass this one but
      // fail the mean below.
      EXPECT_LE(d.largest, 2) << "at picture pixel " << d.where.x() << ", " << d.where.y();
      EXPECT_LE(d.mean, 0.5);
    }
  }
}

// The reverse of the test above, which walks registered names and so would not notice a row whose
// filter is unknown.
TEST(FxGoldenTest, EveryRowNamesARegisteredFilter) {
  for (const FxGolden::Row& row : FxGolden::Rows())
    EXPECT_NE(fx::FindFilter(QLatin1String(row.filter)), nullptr) << row.filter;
}

// Run by scripts/regen-goldens.sh only.
TEST(FxGoldenTest, DISABLED_WriteGoldens) {
  // The same picture in two forms: the reference computes from this one, while the engine image is
  // bound to the filter from which the reference reads its parameters.
  const fxref::RefImage input = fxref::RefImage::FromPicture(FxFixtures::GoldenPicture());
  const fx::Image engineInput = fx::Image::FromPicture(FxFixtures::GoldenPicture());
  const QRect rect = FxFixtures::GoldenRect();
  QDir().mkpath(QStringLiteral(ORVEL_FX_GOLDEN_DIR));
  for (const FxGolden::Row& row : FxGolden::Rows()) {
    const std::vector<Settings> cases = FxGolden::CasesOf(row);
    QImage strip(rect.width(), rect.height() * int(cases.size()), QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    // Source mode replaces the strip's pixels, alpha included, instead of blending over them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (size_t i = 0; i < cases.size(); ++i) {
      const fx::Filter filter = FxFixtures::Configured(QLatin1String(row.filter), engineInput, cases[i]);
      painter.drawImage(0, int(i) * rect.height(), row.reference(input, filter, rect).ToPicture());
    }
    painter.end();
    ASSERT_TRUE(strip.save(FxGolden::GoldenPath(QLatin1String(row.filter)))) << row.filter;
  }
}

// By hand: docs/screens/coreimage-filters.png, every filter at its defaults on a photo-like
// picture, in registration order, four to a row.
TEST(FxGoldenTest, DISABLED_WriteFilterScreen) {
  const QImage photo = FxFixtures::Picture(240, 160, true);
  const fx::Image input = fx::Image::FromPicture(photo);
  const QStringList names = fx::Filter::Names();
  // Rounds up so that a partly filled last row gets its space: 9 names give (9 + 3) / 4 = 3 rows.
  const int columns = 4, rows = int(names.size() + columns - 1) / columns;
  QImage sheet(columns * 250, rows * 185, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  const fx::Context context;
  for (int i = 0; i < names.size(); ++i) {
    // Cells are 250 by 185 with a margin of 5, so index 5 is column 1, row 1 and lands at (255,
    // 190).
    const QPoint at((i % columns) * 250 + 5, (i / columns) * 185 + 5);
    painter.drawImage(at, context.Render(FxFixtures::Apply(names[i], input, {}), QRectF(photo.rect())));
    painter.setPen(Qt::black);
    // The text's baseline lies 15 below the picture's 160 rows and still inside the cell.
    painter.drawText(at + QPoint(0, 175), names[i]);
  }
  painter.end();
  QDir().mkpath(QStringLiteral(ORVEL_FX_SCREENS_DIR));
  ASSERT_TRUE(sheet.save(QStringLiteral(ORVEL_FX_SCREENS_DIR "/coreimage-filters.png")));
}

}  // namespace
