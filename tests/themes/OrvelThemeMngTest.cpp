/*
 * Checks the theme manager from the folder scan to the applied style. LoadThemeFolder fills a
 * list, SetTheme applies an entry by index and remembers its name in the preferences, and
 * InitOrvelThemeMng picks the entry at start-up from that remembered name. A change of the
 * desktop's appearance switches between default and DarkMode. The tests tell what happened from
 * the style name, the preference, the repaint count and Generation(), which goes up with a
 * successful load. Manager and store are shared state, so a fresh ThemeMngEnv is set up per test
 * or case.
 */
#include "ThemeMngFixture.h"

#include "core/AppPref.h"
#include "core/DamagedFile.h"
#include "core/TextFileIO.h"
#include "files/SpFolders.h"
#include "themes/OrvelStyleMng.h"
#include "themes/OrvelThemeMng.h"

#include <gtest/gtest.h>

namespace {

using namespace ThemeTest;
namespace fs = std::filesystem;
using namespace StyleValueConv;

const QString kPref = QStringLiteral("OrvelThemeMng:ThemeName");

// Walks the indices from 0, so comparing the result checks the order and with it the index that
// SetTheme takes.
QStringList Listed() {
  QStringList names;
  for (int64_t i = 0; i < OrvelThemeMng::GetThemeCount(); ++i) names << OrvelThemeMng::GetThemeNameAtIndex(i);
  return names;
}

TEST(OrvelThemeMngTest, ListsAcceptedThemeFoldersInByteOrderWithoutFollowingLinks) {
  ThemeMngEnv env;
  env.AddTheme("Blue", "class:orvelSTYLE");  // the document name matches in any case
  env.AddTheme("DarkMode");
  env.AddTheme("default");
  // The two numbers decide here: 120 with 100 is listed, 100 with 101 and 120 on its own are not.
  env.AddTheme("v120c100", "Class:OrvelStyle", 120, 100);
  env.AddTheme("old", "Class:OrvelStyle", 100, 101);
  env.AddTheme("v120", "Class:OrvelStyle", 120);
  env.AddTheme("other", "Class:ImagePatt");
  fs::create_directories(env.Folder("nodoc"));
  WriteText(env.Root() / "plain", "!Format=[PlanePrefs]\n");
  // If the link were followed, ALink would be listed first, ahead of Blue.
  fs::create_directory_symlink(env.Folder("Blue"), env.Root() / "ALink");

  OrvelThemeMng::LoadThemeFolder();
  EXPECT_EQ(Listed(), (QStringList{"Blue", "DarkMode", "default", "v120c100"}));
  EXPECT_EQ(OrvelThemeMng::GetThemeFileAtIndex(0), env.Folder("Blue") / "style.ppref");
  // Four themes have indices 0 to 3. Outside that range the path and the name come back empty.
  EXPECT_TRUE(OrvelThemeMng::GetThemeFileAtIndex(4).empty());
  EXPECT_TRUE(OrvelThemeMng::GetThemeFileAtIndex(-1).empty());
  EXPECT_EQ(OrvelThemeMng::GetThemeNameAtIndex(4), QString());
  EXPECT_EQ(OrvelThemeMng::GetThemeIndexForName("DEFAULT"), 2);
  EXPECT_EQ(OrvelThemeMng::GetThemeIndexForName("old"), -1);
}

TEST(OrvelThemeMngTest, NamesDifferingInCaseAreBothListedAndLookupFindsTheFirst) {
  ThemeMngEnv env;
  env.AddTheme("Blue");
  // Needs a file system that tells letter case apart, or both calls would write one folder. In
  // byte order BLUE comes first, as 'L' is below 'l', and so it is what a lookup of "blue" finds.
  env.AddTheme("BLUE");
  // A style document reached through a link inside the folder counts.
  fs::create_directories(env.Folder("Linked"));
  env.AddTheme("elsewhere");
  fs::create_symlink(env.Folder("elsewhere") / "style.ppref", env.Folder("Linked") / "style.ppref");

  OrvelThemeMng::LoadThemeFolder();
  EXPECT_EQ(Listed(), (QStringList{"BLUE", "Blue", "Linked", "elsewhere"}));
  EXPECT_EQ(OrvelThemeMng::GetThemeIndexForName("blue"), 0);
}

TEST(OrvelThemeMngTest, StartUpAppliesTheRememberedThemeElseDefault) {
  struct Case {
    const char* label;
    QString remembered;
    bool withDefault;
    QString expected;  // the applied style's name; empty: nothing applied
  };
  const Case cases[] = {
      {"remembered and listed", "blue", true, "Blue"},
      {"nothing remembered", "", true, "default"},
      {"remembered but gone", "Gone", true, "default"},
      {"no default to fall back on", "", false, ""},
      {"unlisted, no default", "Gone", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ThemeMngEnv env;
    env.AddTheme("Blue");
    if (c.withDefault) env.AddTheme("default");
    AppPref::AppPref_SetPref(kPref, c.remembered);
    const uint64_t loads = OrvelStyleMng::Generation();

    OrvelThemeMng::InitOrvelThemeMng();
    EXPECT_EQ(OrvelStyleMng::GetStyleName(), c.expected);
    if (c.expected.isEmpty()) {
      // No document loaded: every lookup answers the built-in defaults.
      EXPECT_EQ(OrvelStyleMng::Generation(), loads);
      EXPECT_EQ(OrvelStyleMng::Current()->Pref, nullptr);
    } else {
      // The applied theme's own spelling is written back: the remembered "blue" becomes "Blue",
      // and "Gone" gives way to "default".
      EXPECT_EQ(AppPref::AppPref_GetPref(kPref), c.expected);
    }
    EXPECT_EQ(env.refreshes, 0);
  }
}

TEST(OrvelThemeMngTest, RememberedThemeThatFailsToLoadIsNotReplaced) {
  ThemeMngEnv env;
  env.AddTheme("Blue");
  env.AddTheme("default");
  // InitOrvelThemeMng has to work from this list. A new scan would leave Blue out for its wrong
  // class, and default would be applied as for a theme that is gone.
  OrvelThemeMng::LoadThemeFolder();  // Blue is listed now, then its document goes bad
  env.AddTheme("Blue", "Class:Other");
  AppPref::AppPref_SetPref(kPref, "Blue");
  const uint64_t loads = OrvelStyleMng::Generation();

  OrvelThemeMng::InitOrvelThemeMng();
  EXPECT_EQ(OrvelStyleMng::Generation(), loads) << "default must not stand in for the remembered theme";
  EXPECT_EQ(AppPref::AppPref_GetPref(kPref), "Blue");
}

// A style file that does not read whole is kept aside and noted for the user; a theme that was
// shipped gets its shipped file back, one of the user's own drops out of the list.
TEST(OrvelThemeMngTest, DamagedStyleFilesAreKeptAsideAndShippedOnesRestored) {
  const QString good = Document("Class:OrvelStyle", {"app.*lineWidth=[3]", "app.*textSize=[12]"});
  QByteArray random(200, '\0');
  // A fixed formula keeps the bytes the same from run to run: 7, 38, 69 and so on, wrapping at
  // 256, so index 9 gives 286 - 256 = 30.
  for (int i = 0; i < random.size(); ++i) random[i] = char((i * 31 + 7) % 256);
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {{"emptied", QByteArray()}, {"cut short", good.toUtf8().left(good.toUtf8().size() - 5)}, {"random bytes", random}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThemeMngEnv env;
    // Empties the notes first, so the two counted below come from this case alone.
    DamagedFile::TakeNotes();
    const fs::path shipped = SpFolders::ShippedTheme() / "Blue" / "style.ppref";
    WriteText(shipped, good);
    const fs::path blue = env.Folder("Blue") / "style.ppref";
    const fs::path mine = env.Folder("Mine") / "style.ppref";
    for (const fs::path& file : {blue, mine}) {
      fs::create_directories(file.parent_path());
      ASSERT_TRUE(TextFileIO::WriteAtomic(file, c.bytes));
    }

    OrvelThemeMng::LoadThemeFolder();
    EXPECT_EQ(Listed(), QStringList{"Blue"});
    EXPECT_EQ(TextFileIO::ReadAll(blue), TextFileIO::ReadAll(shipped));
    EXPECT_EQ(TextFileIO::ReadAll(mine), c.bytes) << "no original to restore: left as it is";
    const std::vector<DamagedFile::Note> notes = DamagedFile::TakeNotes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].file, blue);
    EXPECT_EQ(notes[1].file, mine);
    // The copy holds the damaged bytes even for Blue, whose own file has been replaced by then.
    for (const DamagedFile::Note& note : notes) EXPECT_EQ(TextFileIO::ReadAll(note.copy), c.bytes);
  }
}

TEST(OrvelThemeMngTest, SetThemeResultCodes) {
  ThemeMngEnv env;
  env.AddTheme("Blue", "Class:OrvelStyle", 100, 0, {"app.*lineWidth=[3]"});
  env.AddTheme("Gone");
  env.AddTheme("Red");
  OrvelThemeMng::LoadThemeFolder();
  ASSERT_EQ(OrvelThemeMng::GetThemeCount(), 3);

  EXPECT_EQ(OrvelThemeMng::SetTheme(-1), OrvelThemeMng::kNotFound);
  EXPECT_EQ(OrvelThemeMng::SetTheme(3), OrvelThemeMng::kNotFound);
  fs::remove_all(env.Folder("Gone"));
  // Index 1 is Gone: the list still has it, but its folder no longer exists.
  EXPECT_EQ(OrvelThemeMng::SetTheme(1), OrvelThemeMng::kNotFound);
  EXPECT_EQ(AppPref::AppPref_GetPref(kPref), "") << "failures remember nothing";

  EXPECT_EQ(OrvelThemeMng::SetTheme(0), OrvelThemeMng::kApplied);
  EXPECT_EQ(AppPref::AppPref_GetPref(kPref), "Blue");
  EXPECT_EQ(OrvelThemeMng::GetCrThemeIndex(), 0);

  // Red is still listed at index 2, but its document is now of another class: found, yet refused.
  env.AddTheme("Red", "Class:Changed");
  EXPECT_EQ(OrvelThemeMng::SetTheme(2), OrvelThemeMng::kInvalid);
  EXPECT_EQ(OrvelStyleMng::GetStyleName(), "Blue") << "the old style stays";
  EXPECT_EQ(ToInteger(OrvelStyleMng::GetProp("app", "lineWidth", OrvelStyleMng::kTypeInteger)), 3);
  EXPECT_EQ(OrvelThemeMng::GetCrThemeIndex(), 0);
  EXPECT_EQ(AppPref::AppPref_GetPref(kPref), "Blue");
}

TEST(OrvelThemeMngTest, FollowsTheDesktopBetweenDefaultAndDarkMode) {
  ThemeMngEnv env;
  env.AddTheme("DarkMode");
  env.AddTheme("default");
  OrvelThemeMng::InitOrvelThemeMng();
  ASSERT_EQ(OrvelStyleMng::GetStyleName(), "default");
  // Wires the handler to the signal, so that Turn reaches the manager by way of the notifier.
  QObject::connect(SystemAppearance::Instance(), &SystemAppearance::Notifier::AppearanceChanged,
                   &OrvelThemeMng::OnOSAppearanceChanged);

  env.appearance->Turn(true);
  EXPECT_EQ(OrvelStyleMng::GetStyleName(), "DarkMode");
  EXPECT_EQ(AppPref::AppPref_GetPref(kPref), "DarkMode");
  EXPECT_EQ(env.refreshes, 1);

  env.appearance->Turn(false);
  EXPECT_EQ(OrvelStyleMng::GetStyleName(), "default");
  EXPECT_EQ(AppPref::AppPref_GetPref(kPref), "default");
  EXPECT_EQ(env.refreshes, 2);
  EXPECT_TRUE(env.dialogs->alerts.empty());
  // The notifier is reached through a shared instance, so a connection left in place could still
  // call the handler in later tests.
  QObject::disconnect(SystemAppearance::Instance(), nullptr, nullptr, nullptr);
}

TEST(OrvelThemeMngTest, StartUpInTheDarkCorrectsTheRememberedDefault) {
  ThemeMngEnv env;
  env.AddTheme("DarkMode");
  env.AddTheme("default");
  // Set without a signal, so it is InitOrvelThemeMng itself that looks at the appearance and moves
  // on from default.
  env.appearance->dark = true;
  AppPref::AppPref_SetPref(kPref, "default");
  OrvelThemeMng::InitOrvelThemeMng();
  EXPECT_EQ(OrvelStyleMng::GetStyleName(), "DarkMode");
  EXPECT_EQ(AppPref::AppPref_GetPref(kPref), "DarkMode");
}

TEST(OrvelThemeMngTest, OtherThemesAndAMissingDarkModeIgnoreTheAppearance) {
  struct Case {
    const char* label;
    QStringList themes;
    QString remembered;
  };
  // Two different reasons to stay: the current theme is neither default nor DarkMode, or there is
  // no DarkMode to change to.
  const Case cases[] = {
      {"Blue current", {"Blue", "DarkMode", "default"}, "Blue"},
      {"DarkMode not listed", {"Blue", "default"}, "default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ThemeMngEnv env;
    for (const QString& theme : c.themes) env.AddTheme(theme);
    AppPref::AppPref_SetPref(kPref, c.remembered);
    OrvelThemeMng::InitOrvelThemeMng();
    const uint64_t loads = OrvelStyleMng::Generation();

    env.appearance->dark = true;
    OrvelThemeMng::OnOSAppearanceChanged();
    EXPECT_EQ(OrvelStyleMng::GetStyleName(), c.remembered);
    EXPECT_EQ(OrvelStyleMng::Generation(), loads);
    EXPECT_EQ(AppPref::AppPref_GetPref(kPref), c.remembered);
    EXPECT_EQ(env.refreshes, 0);
    EXPECT_TRUE(env.dialogs->alerts.empty());
  }
}

}  // namespace
