/*
 * Tests the builder that appends rows and separators to a menu it is given, by reading the menu's
 * actions back. The builder does not keep the menu alive, so its calls must also cope with a menu
 * that is absent or already deleted.
 */
#include "core/Exceptions.h"
#include "widgets/ContextualMenu.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

TEST(ContextualMenuTest, RowsAppearInOrderAndADashIsASeparator) {
  QMenu menu;
  ContextualMenu builder(&menu);
  builder.AddRow(QStringLiteral("Open"));
  builder.AddRow(QStringLiteral("-"));
  builder.AddRow(QStringLiteral("Get Info"));
  builder.AddSeparator();
  builder.AddRow(QStringLiteral("--"));
  EXPECT_EQ(builder.MenuBase(), &menu);

  const QList<QAction*> rows = menu.actions();
  // Stops the test on a wrong count, since the loop below indexes five rows.
  ASSERT_EQ(rows.size(), 5);
  const struct {
    const char* text;
    // Only a text of exactly one dash becomes a separator; two dashes stay an ordinary row.
    bool separator;
  } expected[] = {{"Open", false}, {"", true}, {"Get Info", false}, {"", true}, {"--", false}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i]->isSeparator(), expected[i].separator);
    EXPECT_EQ(rows[i]->text(), QString::fromLatin1(expected[i].text));
  }
}

TEST(ContextualMenuTest, NoMenuIsANilObjectError) {
  ContextualMenu none(nullptr);
  EXPECT_THROW(none.AddRow(QStringLiteral("Open")), NilObjectException);
  EXPECT_THROW(none.AddSeparator(), NilObjectException);

  auto* menu = new QMenu;
  ContextualMenu gone(menu);
  // The builder notices the deletion: MenuBase turns null and adding throws, just as for a builder
  // made without a menu.
  delete menu;
  EXPECT_EQ(gone.MenuBase(), nullptr);
  EXPECT_THROW(gone.AddRow(QStringLiteral("Open")), NilObjectException);
}

}  // namespace
