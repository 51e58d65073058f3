/*
 * Drives the theme submenu against theme folders that the fixture writes, and reads the outcome
 * from the rows, the applied style, the remembered preference, the repaint count and the recorded
 * alerts. The rows are built from the loaded theme list, so LoadThemeFolder has to run before
 * Update. Triggering a row applies the theme whose list index the row carries as its tag, and the
 * check marks follow the current theme when the submenu is about to show.
 */
#include "ThemeMngFixture.h"

#include "core/AppPref.h"
#include "messages/MC.h"
#include "themes/MITheme.h"
#include "themes/OrvelStyleMng.h"
#include "themes/OrvelThemeMng.h"
#include "themes/ThemeAppHooks.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace {

using namespace ThemeTest;
namespace fs = std::filesystem;

// Each row as "text:tag", a separator as "-", the check mark as a trailing "*".
QStringList Rows(const MITheme& item) {
  QStringList rows;
  for (QAction* row : item.Submenu()->actions()) {
    if (row->isSeparator()) {
      rows << "-";
      continue;
    }
    rows << row->text() + ":" + QString::number(row->data().toLongLong()) + (row->isChecked() ? "*" : "");
  }
  return rows;
}

// Returns null when no row has this text. The callers trigger the result unchecked, so they must
// name a row that Update has put there.
MITheme* Row(const MITheme& item, const QString& text) {
  for (QAction* row : item.Submenu()->actions()) {
    if (row->text() == text) return qobject_cast<MITheme*>(row);
  }
  return nullptr;
}

// Sends by hand the signal that Qt emits before a menu opens, which is when the item sets its
// check marks; Rows without a preceding Show may lack the mark.
void Show(const MITheme& item) { emit item.Submenu()->aboutToShow(); }

class MIThemeTest : public ::testing::Test {
 protected:
  ThemeMngEnv env;
  MITheme item;
};

TEST_F(MIThemeTest, StartUpFillsTheRegisteredItemAndChecksTheCurrentTheme) {
  env.AddTheme("DarkMode");
  env.AddTheme("default");
  env.AddTheme("third");
  EXPECT_EQ(item.text(), MC::Theme());
  EXPECT_FALSE(item.data().isValid());
  App::SetViewTheme(&item);
  OrvelThemeMng::LoadThemeFolder();
  item.Update();
  // Tags are list indices in byte order: DarkMode is 0, default 1 and third 2. The default row
  // comes first but keeps its index 1.
  Show(item);
  // Nothing applied yet: the theme listed first counts as current.
  EXPECT_EQ(Rows(item), (QStringList{MC::Default() + ":1", "-", "DarkMode:0*", "third:2"}));

  OrvelThemeMng::ResetForTesting();
  OrvelThemeMng::InitOrvelThemeMng();  // applies "default" and fills the item again
  Show(item);
  EXPECT_EQ(Rows(item), (QStringList{MC::Default() + ":1*", "-", "DarkMode:0", "third:2"}));
  EXPECT_FALSE(item.data().isValid()) << "the submenu item itself carries no tag";
}

TEST_F(MIThemeTest, ChoosingARowAppliesItAndRepaints) {
  env.AddTheme("DarkMode");
  env.AddTheme("default");
  env.AddTheme("third");
  OrvelThemeMng::LoadThemeFolder();
  item.Update();

  Row(item, "third")->trigger();
  EXPECT_EQ(OrvelStyleMng::GetStyleName(), "third");
  EXPECT_EQ(AppPref::AppPref_GetPref("OrvelThemeMng:ThemeName"), "third");
  EXPECT_EQ(env.refreshes, 1);
  Show(item);
  EXPECT_EQ(Rows(item), (QStringList{MC::Default() + ":1", "-", "DarkMode:0", "third:2*"}));

  // The current row again: the document is read again and the windows repaint.
  const uint64_t loads = OrvelStyleMng::Generation();
  Row(item, "third")->trigger();
  EXPECT_EQ(OrvelStyleMng::Generation(), loads + 1);
  EXPECT_EQ(env.refreshes, 2);
  EXPECT_TRUE(env.dialogs->alerts.empty());
}

TEST_F(MIThemeTest, WithoutThemesTheDefaultRowExplainsItIsNotFound) {
  OrvelThemeMng::LoadThemeFolder();
  item.Update();
  // The default row exists even with an empty list; its tag -1 is no valid index, so choosing it
  // ends in the not-found alert.
  EXPECT_EQ(Rows(item), (QStringList{MC::Default() + ":-1", "-"}));

  Row(item, MC::Default())->trigger();
  ASSERT_EQ(env.dialogs->alerts.size(), 1u);
  const AlertRequest& alert = env.dialogs->alerts[0];
  EXPECT_EQ(alert.message, MC::Msg_Theme_FailToApply());
  EXPECT_EQ(alert.explanation, MC::FillMsg(MC::Msg_Theme_NotFound(), MC::Default()));
  EXPECT_EQ(alert.actionCaption, MC::OK());
  EXPECT_EQ(alert.cancelCaption, QString());
  EXPECT_EQ(alert.iconIndex, 1);
  EXPECT_EQ(env.refreshes, 0);
}

TEST_F(MIThemeTest, FailuresNameTheRowAndKeepTheTheme) {
  env.AddTheme("Blue");
  env.AddTheme("Changed");
  env.AddTheme("Deleted");
  OrvelThemeMng::LoadThemeFolder();
  item.Update();
  Row(item, "Blue")->trigger();
  ASSERT_EQ(env.refreshes, 1);

  // The list was read before these two changes, so both rows still exist and the failure comes up
  // only when they are chosen.
  env.AddTheme("Changed", "Class:Something");
  fs::remove_all(env.Folder("Deleted"));
  Row(item, "Changed")->trigger();
  Row(item, "Deleted")->trigger();
  ASSERT_EQ(env.dialogs->alerts.size(), 2u);
  EXPECT_EQ(env.dialogs->alerts[0].explanation, MC::FillMsg(MC::Msg_Theme_Invalid(), "Changed"));
  EXPECT_EQ(env.dialogs->alerts[1].explanation, MC::FillMsg(MC::Msg_Theme_NotFound(), "Deleted"));
  EXPECT_EQ(OrvelStyleMng::GetStyleName(), "Blue");
  EXPECT_EQ(OrvelThemeMng::GetCrThemeIndex(), 0);
  EXPECT_EQ(env.refreshes, 1);
}

TEST_F(MIThemeTest, UpdateReplacesTheRowsAndADefaultInAnyCaseHasNoRowOfItsOwn) {
  env.AddTheme("DEFAULT");
  env.AddTheme("Blue");
  OrvelThemeMng::LoadThemeFolder();
  item.Update();
  // The second call would double the rows if Update appended. Blue sorts before DEFAULT, so the
  // default row carries index 1.
  item.Update();
  EXPECT_EQ(Rows(item), (QStringList{MC::Default() + ":1", "-", "Blue:0"}));
}

}  // namespace
