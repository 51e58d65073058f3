// The shared menu model: items by name, item arrays, tags, and one set of menus for every bar.
#include "widgets/MenuModel.h"

#include "core/Dictionary.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets a model of its own instead of the shared one, so names added by one test cannot
// be found by another.
class MenuModelTest : public ::testing::Test {
 protected:
  MenuModel model_;
};

TEST_F(MenuModelTest, ItemsAreFoundByNameWithoutRegardToCase) {
  QMenu* file = model_.AddMenu(QStringLiteral("FileMenu"), QStringLiteral("File"));
  QAction* open = model_.AddItem(file, QStringLiteral("FileOpen"), QStringLiteral("Open"), true);
  QMenu* place = model_.AddSubmenu(file, QStringLiteral("ViewPlace"), QStringLiteral("Place"));

  EXPECT_EQ(model_.Item(QStringLiteral("fileopen")), open);
  EXPECT_EQ(open->objectName(), QStringLiteral("FileOpen"));
  EXPECT_EQ(model_.Submenu(QStringLiteral("VIEWPLACE")), place);
  // A menu is also reachable as an item: its name gives the action that stands for it in a bar.
  EXPECT_EQ(model_.Item(QStringLiteral("FileMenu")), file->menuAction());
  EXPECT_EQ(model_.Item(QStringLiteral("FileClose")), nullptr);
  EXPECT_EQ(model_.Submenu(QStringLiteral("FileOpen")), nullptr);  // an item without a submenu

  delete open;  // an item deleted elsewhere is no longer found
  EXPECT_EQ(model_.Item(QStringLiteral("FileOpen")), nullptr);

  // An item made by another class joins under its own name; a nameless one is refused.
  auto* own = new QAction(file);
  own->setObjectName(QStringLiteral("MTheme"));
  model_.Register(own);
  auto* nameless = new QAction(file);
  model_.Register(nameless);
  EXPECT_EQ(model_.Item(QStringLiteral("mtheme")), own);
  // No flag was set on this item by the test, so an item that merely joins must read as
  // automatically enabled.
  EXPECT_TRUE(MenuModel::AutoEnable(own));
}

// Members share one name and differ only by index, so a lookup needs both; here 0 to 2 exist and 3
// must give null rather than the nearest member.
TEST_F(MenuModelTest, AnItemArrayIsOneNameWithIndexes) {
  QMenu* file = model_.AddMenu(QStringLiteral("FileMenu"), QStringLiteral("File"));
  QAction* plain = model_.AddItem(file, QStringLiteral("FileOpen"), QStringLiteral("Open"), true);
  std::vector<QAction*> members;
  for (int64_t i = 0; i < 3; ++i)
    members.push_back(model_.AddArrayItem(file, QStringLiteral("FileExchangeTo"), i, QString::number(i), true));

  EXPECT_EQ(model_.Item(QStringLiteral("fileexchangeto"), 2), members[2]);
  // Leaving the index out finds member 0, so callers that know only the name still get an item.
  EXPECT_EQ(model_.Item(QStringLiteral("FileExchangeTo")), members[0]);
  EXPECT_EQ(model_.Item(QStringLiteral("FileExchangeTo"), 3), nullptr);
  EXPECT_EQ(MenuModel::Index(members[1]), 1);
  // Since 0 is a real member, an item outside any array, or no item at all, has to answer -1.
  EXPECT_EQ(MenuModel::Index(plain), -1);
  EXPECT_EQ(MenuModel::Index(nullptr), -1);
}

TEST_F(MenuModelTest, TagAndAutomaticEnablingStayOnTheItem) {
  QMenu* picture = model_.AddMenu(QStringLiteral("PicMenu"), QStringLiteral("Picture"));
  QAction* last = model_.AddItem(picture, QStringLiteral("MPicLastAction"), QStringLiteral("Last"), false);
  EXPECT_FALSE(MenuModel::AutoEnable(last));
  EXPECT_TRUE(MenuModel::Tag(last).IsNil());

  // The tag is compared as a shared pointer, so the very same object must come back, not an equal
  // copy. The integer set afterwards replaces it, as an item holds one tag.
  auto held = std::make_shared<Dictionary>();
  MenuModel::SetTag(last, Variant(held));
  EXPECT_EQ(MenuModel::Tag(model_.Item(QStringLiteral("mpiclastaction"))).ToObject(), held);
  MenuModel::SetTag(last, Variant(int64_t{7}));
  EXPECT_EQ(MenuModel::Tag(last).ToInt64(), 7);
  MenuModel::SetAutoEnable(last, true);
  EXPECT_TRUE(MenuModel::AutoEnable(last));
  // Asking for the tag of no item gives nil, so the result of a failed lookup can be passed
  // straight in.
  EXPECT_TRUE(MenuModel::Tag(nullptr).IsNil());
}

TEST_F(MenuModelTest, EveryBarShowsTheSameMenus) {
  QMenu* window = model_.AddMenu(QStringLiteral("WindowMenu"), QStringLiteral("Window"));
  model_.AddItem(window, QStringLiteral("WindowShowAll"), QStringLiteral("All"), true);
  QMenuBar first, second;
  model_.FillMenuBar(&first);
  model_.FillMenuBar(&second);
  ASSERT_EQ(first.actions().size(), 1);
  ASSERT_EQ(second.actions().size(), 1);
  EXPECT_EQ(first.actions()[0]->menu(), window);
  EXPECT_EQ(second.actions()[0]->menu(), window);

  // A rebuilt menu shows in both bars at once.
  model_.AddItem(window, QStringLiteral("WindowFullScreen"), QStringLiteral("Full"), true);
  // The bars hold the same menu object, so an item added after they were filled appears without
  // filling them again.
  EXPECT_EQ(first.actions()[0]->menu()->actions().size(), 2);

  model_.Clear();
  EXPECT_EQ(model_.Item(QStringLiteral("WindowShowAll")), nullptr);
  EXPECT_TRUE(model_.Menus().empty());
  // Deleting a menu destroys its menu action, and Qt removes a destroyed action from every widget
  // that shows it. The bars therefore empty themselves although they outlive the menus.
  EXPECT_TRUE(first.actions().isEmpty());  // the deleted menu left both bars
}

}  // namespace
