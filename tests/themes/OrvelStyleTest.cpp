/*
 * Checks the style objects that stand between callers and the style store. StyleForPackage gives
 * one shared object per package path; it fetches a property on first use, caches the value, and
 * drops the cache once the style name changes by more than letter case. The accessors convert the
 * cached value, so which one reads first decides what the others see. Since a path leads back to
 * the same object, the tests that read values use paths of their own.
 */
#include "ThemeFixture.h"

#include "core/Exceptions.h"
#include "themes/ImagePatt.h"
#include "themes/OrvelStyle.h"
#include "themes/OrvelStyleMng.h"

#include <gtest/gtest.h>

using namespace ThemeTest;

namespace {

TEST(OrvelStyleTest, OneObjectPerPackagePath) {
  const auto tab = OrvelStyle::StyleForPackage("app.folderView.tab");
  EXPECT_EQ(OrvelStyle::StyleForPackage("app.folderView.tab"), tab);
  // Paths match in any letter case, and asking with another spelling leaves the stored package
  // name as it was.
  EXPECT_EQ(OrvelStyle::StyleForPackage("APP.folderView.Tab"), tab);
  EXPECT_NE(OrvelStyle::StyleForPackage("app.folderView.tab.active"), tab);
  EXPECT_EQ(tab->PackageName(), "app.folderView.tab");
}

TEST(OrvelStyleTest, CacheLastsUntilTheStyleNameChangesBeyondLetterCase) {
  Themes themes;
  const auto style = OrvelStyle::StyleForPackage("app.cacheTest.panel");
  ASSERT_TRUE(themes.Apply("Blue", {"app.*selectColor=[&c0000FF]"}));
  EXPECT_EQ(style->GetStyleName(), "Blue");
  EXPECT_EQ(style->PropColor("selectColor"), QColor(0, 0, 255));

  // The same theme again, and a theme whose name differs only in case: the old value stays.
  ASSERT_TRUE(themes.Apply("Blue", {"app.*selectColor=[&c00FF00]"}));
  // The store already holds green here; blue is the value cached before the reload.
  EXPECT_EQ(style->PropColor("selectColor"), QColor(0, 0, 255));
  ASSERT_TRUE(themes.Apply("BLUE", {"app.*selectColor=[&c00FF00]"}));
  EXPECT_EQ(style->PropColor("selectColor"), QColor(0, 0, 255));
  EXPECT_EQ(style->GetStyleName(), "Blue");

  // A new name: the next lookup reads the new document.
  ASSERT_TRUE(themes.Apply("Red", {"app.*selectColor=[&cFF0000]"}));
  EXPECT_EQ(style->PropColor("selectColor"), QColor(255, 0, 0));
  EXPECT_EQ(style->GetStyleName(), "Red");
}

TEST(OrvelStyleTest, AbsentPropertiesAnswerTheAccessorsMissingValue) {
  Themes themes;
  const auto style = OrvelStyle::StyleForPackage("app.absentTest");
  EXPECT_EQ(style->GetStyleName(), QString());
  ASSERT_TRUE(themes.Apply("t", {"app.*other=[1]"}));
  EXPECT_EQ(style->GetStyleName(), "t");
  // The missing values are ordinary ones: 0, false or black can also be what the theme says.
  // Pictures come back null and patterns and templates as nullptr, so test those before use.
  EXPECT_EQ(style->PropString("nothing"), QString());
  EXPECT_EQ(style->PropInteger("nothing"), 0);
  EXPECT_EQ(style->PropDouble("nothing"), 0.0);
  EXPECT_FALSE(style->PropBoolean("nothing"));
  EXPECT_EQ(style->PropColor("nothing"), QColor(0, 0, 0));
  EXPECT_TRUE(style->PropImg("nothing").isNull());
  EXPECT_EQ(style->PropImgPatt("nothing"), nullptr);
  EXPECT_EQ(style->PropImgTemplate("nothing"), nullptr);
  // ... but the store's defaults count as found.
  EXPECT_EQ(style->PropColor("fillColor"), QColor(0xEE, 0xEE, 0xEE));
  EXPECT_EQ(style->PropColor("lineColor"), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(style->PropInteger("lineWidth"), 1);
}

TEST(OrvelStyleTest, ASecondAccessorConvertsTheFirstReadsValue) {
  Themes themes;
  ASSERT_TRUE(themes.Apply("t", {"app.*textSize=[12.7]", "app.*ratio=[2.5]", "app.*flag=[true]", "app.*tint=[&c102030]",
                                 "app.*font=[Noto]", "app.*fillPatt=[patt]"}));
  themes.PatternFolder("t", "patt", {});
  const auto style = OrvelStyle::StyleForPackage("app.convertTest");

  // This first read fixes the cached value: "12.7" becomes the integer 12, and the later string
  // and double are made from that.
  EXPECT_EQ(style->PropInteger("textSize"), 12);
  EXPECT_EQ(style->PropString("textSize"), "12");  // cached as the integer, no new search
  EXPECT_EQ(style->PropDouble("TEXTSIZE"), 12.0);
  EXPECT_EQ(style->PropDouble("ratio"), 2.5);
  EXPECT_EQ(style->PropInteger("ratio"), 2);
  EXPECT_EQ(style->PropString("ratio"), "2.5");
  EXPECT_TRUE(style->PropBoolean("flag"));
  EXPECT_EQ(style->PropInteger("flag"), 1);
  EXPECT_EQ(style->PropColor("tint"), QColor(0x10, 0x20, 0x30));
  EXPECT_EQ(style->PropInteger("tint"), 0x102030);  // transparency byte 0: opaque
  EXPECT_EQ(style->PropString("font"), "Noto");
  // Text that is no number or colour converts to the missing values and does not throw.
  EXPECT_EQ(style->PropInteger("font"), 0);
  EXPECT_EQ(style->PropColor("font"), QColor(0, 0, 0));
  EXPECT_TRUE(style->PropImg("font").isNull());

  // Reading it as a pattern first caches a pattern. Asking for a picture or template then throws,
  // while a colour just comes out black.
  ASSERT_NE(style->PropImgPatt("fillPatt"), nullptr);
  EXPECT_THROW(style->PropImg("fillPatt"), TypeMismatchException);
  EXPECT_THROW(style->PropImgTemplate("fillPatt"), TypeMismatchException);
  EXPECT_EQ(style->PropColor("fillPatt"), QColor(0, 0, 0));
}

TEST(OrvelStyleTest, PatternsAndPicturesAreLoadedOncePerThemeAndShared) {
  Themes themes;
  themes.PatternFolder("t", "patt", {});
  WritePng(themes.Folder("t") / "close.png", 2, 2, Qt::red);
  ASSERT_TRUE(themes.Apply("t", {"app.*fillPatt=[patt]", "app.*closeboxImg=[close.png]"}));
  const auto style = OrvelStyle::StyleForPackage("app.sharedTest");
  const auto first = style->PropImgPatt("fillPatt");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(style->PropImgPatt("fillPatt"), first);
  // Equal cacheKeys mean that both reads share one set of pixel data.
  EXPECT_EQ(style->PropImg("closeboxImg").cacheKey(), style->PropImg("closeboxImg").cacheKey());
  ASSERT_TRUE(themes.Apply("u", {"app.*fillPatt=[patt]"}));
  // The folder may be written after Apply, because a pattern is loaded only when it is first asked
  // for.
  themes.PatternFolder("u", "patt", {});
  const auto second = style->PropImgPatt("fillPatt");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  // Theme "u" names no closeboxImg, so the picture cached under "t" must not survive the switch.
  EXPECT_TRUE(style->PropImg("closeboxImg").isNull());
}

}  // namespace
