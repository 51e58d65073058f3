/*
 * Applies both shipped themes in turn and checks them against a table of package properties. A
 * property has to pass twice: it must stand in the theme's own document, under the package or one
 * of its parents, and the style store must return a usable value for it. The first check fails a
 * theme that leaves a property out even if the store still answers. Text colours must also
 * contrast with the fills listed beside them. The style and theme managers keep static state, so
 * the fixture resets both before and after the test.
 */
#include "support/TestSupport.h"

#include "core/PlanePrefs.h"
#include "files/SpFolders.h"
#include "themes/OrvelStyleMng.h"
#include "themes/OrvelThemeMng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

namespace fs = std::filesystem;
using namespace StyleValueConv;

// The integer and colour properties that the program's painting reads, per package.
struct Use {
  const char* package;
  QStringList integers;
  QStringList colors;
};
// A row with an empty integer list gets colour checks only, and a row without textColor skips the
// contrast check.
const Use kUses[] = {
    {"app.folderView.panel", {"textSize", "lineWidth"}, {"selectColor", "lineColor", "textColor", "fillColor"}},
    {"app.folderView.panel.pickup", {"textSize", "lineWidth"}, {"selectColor", "lineColor", "textColor", "fillColor"}},
    {"app.folderView.tab", {}, {"fillColor"}},
    {"app.folderView.tab.active", {"lineWidth", "textSize"}, {"fillColor", "lineColor", "textColor"}},
    {"app.folderView.tab.inactive", {"lineWidth", "textSize"}, {"fillColor", "lineColor", "textColor"}},
    {"app.folderView.tab.bar", {"lineWidth"}, {"fillColor", "lineColor"}},
    {"app.folderView.sep", {"lineWidth"}, {"fillColor", "lineColor"}},
    {"app.folderView.dirList", {"textSize"}, {"fillColor", "textColor"}},
    {"app.folderView.preview", {}, {"fillColor"}},
    {"app.folderView.preview.list", {"textSize"}, {"fillColor", "textColor"}},
    {"app.folderView.tool", {"textSize"}, {"textColor", "selectColor", "fillColor"}},
    {"app.pictureView.tab", {}, {"fillColor"}},
    {"app.pictureView.tab.active", {"lineWidth", "textSize"}, {"fillColor", "lineColor", "textColor"}},
    {"app.pictureView.tab.inactive", {"lineWidth", "textSize"}, {"fillColor", "lineColor", "textColor"}},
    {"app.pictureView.tab.bar", {"lineWidth"}, {"fillColor", "lineColor"}},
    {"app.balloon", {}, {"fillColor"}},
    {"app", {"lineWidth", "textSize"}, {"fillColor", "lineColor", "textColor"}},
};

// Whether the document itself defines the property for the package or one of its parents.
bool Defined(const PlanePrefs& document, QString package, const QString& property) {
  // Looks from the package outwards. For "app.folderView.tab" and "fillColor" it tries
  // "app.folderView.tab.*fillColor", "app.folderView.*fillColor" and "app.*fillColor", and gives
  // up when no dot is left to cut at.
  for (;;) {
    if (document.HasKey(package + ".*" + property)) return true;
    const qsizetype dot = package.lastIndexOf(u'.');
    if (dot < 0) return false;
    package.truncate(dot);
  }
}

// Relative luminance as WCAG defines it: the sRGB channels are made linear before they are
// weighted, so black gives 0 and white gives 1.
double Luminance(const QColor& color) {
  auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// The ratio runs from 1 for equal colours to 21 for black on white, (1 + 0.05) / (0 + 0.05).
// Taking max and min makes the order of the arguments irrelevant.
double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class ShippedThemesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable has to be in place before the test loads the theme folder, or the shipped
    // themes would not be the ones listed.
    qputenv("ORVEL_DATA_DIR", ORVEL_SHIPPED_DATA);
    OrvelStyleMng::SetThemeRoot({});
    OrvelStyleMng::ResetForTesting();
    OrvelThemeMng::ResetForTesting();
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a variable left set would reach later tests
    // in the same run.
    qunsetenv("ORVEL_DATA_DIR");
    OrvelStyleMng::ResetForTesting();
    OrvelThemeMng::ResetForTesting();
  }
  TestSupport::ScopedTempDir xdgData_{"XDG_DATA_HOME"};
};

TEST_F(ShippedThemesTest, BothThemesAreListedAndDefineEveryPaintedValueReadably) {
  OrvelThemeMng::LoadThemeFolder();
  ASSERT_EQ(OrvelThemeMng::GetThemeCount(), 2);
  // The end of the test relies on this order: index 0 is the dark theme and index 1 the light one.
  EXPECT_EQ(OrvelThemeMng::GetThemeNameAtIndex(0), "DarkMode");
  EXPECT_EQ(OrvelThemeMng::GetThemeNameAtIndex(1), "default");

  for (int64_t index : {0, 1}) {
    SCOPED_TRACE(OrvelThemeMng::GetThemeNameAtIndex(index).toStdString());
    // The getters below read the current theme, so after a failed switch they would be judging the
    // wrong one.
    ASSERT_EQ(OrvelThemeMng::SetTheme(index), OrvelThemeMng::kApplied);
    const PlanePrefs document(OrvelThemeMng::GetThemeFileAtIndex(index));
    EXPECT_FALSE(document.HasKey("app.*textFont")) << "the application font applies";
    for (const Use& use : kUses) {
      SCOPED_TRACE(use.package);
      for (const QString& property : use.integers) {
        EXPECT_TRUE(Defined(document, use.package, property)) << property.toStdString();
        EXPECT_GT(ToInteger(OrvelStyleMng::GetProp(use.package, property, OrvelStyleMng::kTypeInteger)), 0);
      }
      for (const QString& property : use.colors) {
        EXPECT_TRUE(Defined(document, use.package, property)) << property.toStdString();
        EXPECT_FALSE(IsEmpty(OrvelStyleMng::GetProp(use.package, property, OrvelStyleMng::kTypeColor)));
      }
      if (use.colors.contains("textColor")) {
        const QColor text = ToColor(OrvelStyleMng::GetProp(use.package, "textColor", OrvelStyleMng::kTypeColor));
        // Only fills the package lists are compared: app.folderView.panel is checked against both,
        // app.folderView.preview.list against fillColor alone. 4.5 is the WCAG AA minimum for
        // normal text.
        for (const char* fill : {"fillColor", "selectColor"}) {
          if (!use.colors.contains(fill)) continue;
          const QColor back = ToColor(OrvelStyleMng::GetProp(use.package, fill, OrvelStyleMng::kTypeColor));
          EXPECT_GE(Contrast(text, back), 4.5) << fill;
        }
      }
    }
  }
  // The loop ended with index 1 applied, so this reads the light theme without another switch.
  const QColor lightFill = ToColor(OrvelStyleMng::GetProp("app.folderView.panel", "fillColor", OrvelStyleMng::kTypeColor));
  ASSERT_EQ(OrvelThemeMng::SetTheme(0), OrvelThemeMng::kApplied);
  const QColor darkFill = ToColor(OrvelStyleMng::GetProp("app.folderView.panel", "fillColor", OrvelStyleMng::kTypeColor));
  // QColor lightness runs from 0 to 255, so 128 splits the range in the middle.
  EXPECT_GT(lightFill.lightness(), 128);
  EXPECT_LT(darkFill.lightness(), 128);
}

}  // namespace
