/*
 * Checks how the style store answers GetProp from a package path, a property name and a type code.
 * The search starts at the full path and drops one segment at a time; the first value that reads
 * as the wanted type wins, and a built-in default or an empty value answers when none does.
 * LoadStyle swaps in a document and keeps the old one on failure. Pictures, patterns and templates
 * are looked up in the folder of the style's name under the theme root.
 */
#include "ThemeFixture.h"

#include "core/ErrMng.h"
#include "themes/ImagePatt.h"
#include "themes/ImageTemplate.h"
#include "themes/OrvelStyleMng.h"
#include "support/SyslogCapture.h"

#include <gtest/gtest.h>

#include <variant>

using namespace ThemeTest;
namespace Mng = OrvelStyleMng;

namespace {

QColor Rgb(QRgb rgb) { return QColor::fromRgb(rgb); }

// Reports a value of another kind as a test failure and returns an empty T, where a bare std::get
// would throw and end the test.
template <typename T>
T As(const StyleValue& value) {
  EXPECT_TRUE(std::holds_alternative<T>(value)) << "kind " << value.index();
  return std::holds_alternative<T>(value) ? std::get<T>(value) : T();
}

TEST(OrvelStyleMngTest, TheLongestPackageThatDefinesThePropertyWins) {
  Themes themes;
  QStringList lines = {QStringLiteral("app.*textColor=[&c333333]")};
  ASSERT_TRUE(themes.Apply(QStringLiteral("t"), lines));
  EXPECT_EQ(As<QColor>(Mng::GetProp("app.folderView.tab.active", "textColor", 16)), Rgb(0x333333));

  // Each longer level defined in turn takes over.
  const QStringList levels = {"app.folderView", "app.folderView.tab", "app.folderView.tab.active"};
  int shade = 0x44;
  for (const QString& level : levels) {
    // The shade goes in three times as two hex digits: 0x44 gives &c444444 for the first level,
    // then come 0x55 and 0x66.
    lines << QStringLiteral("%1.*textColor=[&c%2%2%2]").arg(level).arg(shade, 2, 16);
    ASSERT_TRUE(themes.Apply(QStringLiteral("t"), lines));
    EXPECT_EQ(As<QColor>(Mng::GetProp("app.folderView.tab.active", "textColor", 16)), QColor(shade, shade, shade))
        << level.toStdString();
    shade += 0x11;
  }
  // Packages match by whole segments: "app.folder" is no prefix of "app.folderView".
  lines << QStringLiteral("app.folder.*textColor=[&c010101]");
  ASSERT_TRUE(themes.Apply(QStringLiteral("t"), lines));
  EXPECT_EQ(As<QColor>(Mng::GetProp("app.folderView", "textColor", 16)), QColor(0x44, 0x44, 0x44));
}

struct ValueCase {
  const char* name;
  int64_t type;
  const char* text;       // the value of app.x.*p
  StyleValue expected;    // empty: falls through to the value of app.*p
};

TEST(OrvelStyleMngTest, ValuesReadByTypeOrFallThrough) {
  const StyleValue through;
  // Readable is not the same as well formed. "0" counts as an integer but "-0" does not, "2.9" is
  // cut to 2, and "&h10" is read as hex 16. A colour with the prefix takes its first six digits,
  // so "&c00FF00FF" gives 00FF00, and "&cGG0000" gives black without falling through.
  const ValueCase cases[] = {
      {"int zero", 2, "0", int64_t{0}},
      {"int letters", 2, "abc", through},
      {"int minus zero", 2, "-0", through},
      {"int fraction", 2, "2.9", int64_t{2}},
      {"int hex", 2, "&h10", int64_t{16}},
      {"double", 5, "2.5", 2.5},
      {"double letters", 5, "x1", through},
      {"string", 8, "Noto Sans", QStringLiteral("Noto Sans")},
      {"colour upper prefix", 16, "&C00FF00", QColor(0, 255, 0)},
      {"colour not hex", 16, "&cGG0000", QColor(0, 0, 0)},
      {"colour long", 16, "&c00FF00FF", QColor(0, 255, 0)},
      {"colour no prefix", 16, "00FF00", through},
      {"colour short", 16, "&cFF00", through},
      {"bool upper", 11, "TRUE", true},
      {"bool false", 11, "false", false},
      {"bool yes", 11, "yes", through},
  };
  const QString fallback[] = {"7", "1.5", "fallback", "&c0000FF", "true"};
  const auto fallbackFor = [&](int64_t type) -> QString {
    switch (type) {
      case 2: return fallback[0];
      case 5: return fallback[1];
      case 8: return fallback[2];
      case 16: return fallback[3];
      default: return fallback[4];
    }
  };
  // Must stay in step with fallbackFor: the same type code has to give the text there and its
  // parsed value here, such as "1.5" and 1.5.
  const auto fallbackValue = [](int64_t type) -> StyleValue {
    switch (type) {
      case 2: return int64_t{7};
      case 5: return 1.5;
      case 8: return QStringLiteral("fallback");
      case 16: return QColor(0, 0, 255);
      default: return true;
    }
  };

  Themes themes;
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(themes.Apply("t", {QStringLiteral("app.*p=[%1]").arg(fallbackFor(c.type)),
                                   QStringLiteral("app.x.*p=[%1]").arg(QLatin1String(c.text))}));
    // Capturing starts after Apply, so the log holds only what this GetProp writes.
    TestSupport::SyslogCapture syslog;
    const StyleValue got = Mng::GetProp("app.x", "p", c.type);
    const QStringList log = syslog.Lines();
    const StyleValue want = std::holds_alternative<std::monostate>(c.expected) ? fallbackValue(c.type) : c.expected;
    EXPECT_EQ(got, want);
    // Too few digits after the prefix raise an exception inside GetProp, which logs it and goes on
    // to app.*p. The other texts that do not fit fall through without a log line.
    if (QLatin1String(c.name) == QLatin1String("colour short")) {
      EXPECT_EQ(log, QStringList{"[err] sender=OrvelStyleMng,msg=Exception at GetProp, key=app.x.*p,type=16: "
                                 "Exception:OutOfBoundsException;colour text too short: &cFF00"});
    } else {
      EXPECT_TRUE(log.isEmpty());
    }
  }
}

TEST(OrvelStyleMngTest, UnknownTypeCodesAnswerOnlyTheDefaults) {
  Themes themes;
  ASSERT_TRUE(themes.Apply("t", {"app.*lineWidth=[5]", "app.*p=[5]"}));
  // Type 3 leaves the document out: lineWidth answers its default 1 and not the 5 written there,
  // and p, which has no default, stays empty.
  EXPECT_EQ(Mng::GetProp("app", "lineWidth", 3), StyleValue(int64_t{1}));
  EXPECT_EQ(Mng::GetProp("app", "p", 3), StyleValue());
  EXPECT_EQ(Mng::GetProp("app", "lineWidth", 2), StyleValue(int64_t{5}));
}

TEST(OrvelStyleMngTest, WithoutDocumentTheBuiltInDefaultsAnswerWhateverTheType) {
  Themes themes;
  EXPECT_EQ(Mng::GetStyleName(), QString());
  EXPECT_EQ(Mng::GetProp("app.balloon", "fillColor", 16), StyleValue(QColor(0xEE, 0xEE, 0xEE)));
  EXPECT_EQ(Mng::GetProp("app.balloon", "FILLCOLOR", 16), StyleValue(QColor(0xEE, 0xEE, 0xEE)));
  // A default keeps its own kind whatever was asked for: code 16 is the colour type, yet lineWidth
  // answers an integer. A caller has to test the kind before using the value.
  EXPECT_EQ(Mng::GetProp("app.balloon", "lineWidth", 16), StyleValue(int64_t{1}));
  EXPECT_EQ(Mng::GetProp("app", "lineColor", 2), StyleValue(QColor(0x80, 0x80, 0x80)));
  EXPECT_EQ(Mng::GetProp("app", "textColor", 16), StyleValue(QColor(0, 0, 0)));
  EXPECT_EQ(Mng::GetProp("app", "selectColor", 16), StyleValue());
}

TEST(OrvelStyleMngTest, LoadStyleChecksTheDocumentNameOnly) {
  Themes themes;
  const fs::path good = themes.Folder("Midnight") / "style.ppref";
  // The class line is in lower case and the 999 is no bar to loading. The style name is that of
  // the folder holding the document.
  WriteText(good, Document("class:orvelstyle", {"app.*textSize=[12]"}, 999));
  ASSERT_TRUE(Mng::LoadStyle(good));
  EXPECT_EQ(Mng::GetStyleName(), "Midnight");
  EXPECT_EQ(Mng::GetValueForKey("APP.*TEXTSIZE"), "12");

  const fs::path pattern = themes.Folder("Other") / "style.ppref";
  WriteText(pattern, Document("Class:ImagePatt", {"app.*textSize=[20]"}));
  EXPECT_FALSE(Mng::LoadStyle(pattern));
  EXPECT_FALSE(Mng::LoadStyle(themes.Folder("Missing") / "style.ppref"));
  EXPECT_EQ(Mng::GetStyleName(), "Midnight");
  EXPECT_EQ(Mng::GetProp("app", "textSize", 2), StyleValue(int64_t{12}));
}

TEST(OrvelStyleMngTest, FilesAreLookedUpInTheThemeRootFolderOfTheStyleName) {
  Themes themes;
  // A document loaded from elsewhere: its values count, its files come from the theme root.
  TestSupport::ScopedTempDir elsewhere;
  const fs::path outside = elsewhere.Path() / "Dusk" / "style.ppref";
  WriteText(outside, Document("Class:OrvelStyle", {"app.*closeboxImg=[close.png]"}));
  WritePng(elsewhere.Path() / "Dusk" / "close.png", 2, 2, Qt::red);
  WritePng(themes.Folder("Dusk") / "close.png", 3, 3, Qt::blue);
  ASSERT_TRUE(Mng::LoadStyle(outside));
  // The two files of this name differ in size, so 3 by 3 tells that the picture came from the
  // theme root and not from beside the document.
  const QImage picture = As<QImage>(Mng::GetProp("app", "closeboxImg", 1000));
  EXPECT_EQ(picture.size(), QSize(3, 3));
  EXPECT_EQ(Mng::GetFileForName("close.png"), themes.Folder("Dusk") / "close.png");
  EXPECT_EQ(Mng::GetFileForName("none.png"), fs::path());
  EXPECT_EQ(Mng::GetFileForName(""), fs::path());
}

// Writes a loadable template folder.
void WriteTemplate(const fs::path& folder) {
  WriteText(folder / "template.ppref", Document("Class:ImageTemplate",
                                                {"ImgFrameMask=[m.png]", "ImgFrameRGB=[c.png]", "ImgPictureMask=[p.png]"}));
  WritePng(folder / "m.png", 4, 4, Qt::black);
  WritePng(folder / "c.png", 4, 4, Qt::gray);
  WritePng(folder / "p.png", 4, 4, Qt::black);
}

TEST(OrvelStyleMngTest, PicturesPatternsAndTemplatesFallThroughWhenTheyDoNotLoad) {
  Themes themes;
  const fs::path theme = themes.Folder("t");
  // What the shorter package names always loads.
  WritePng(theme / "good.png", 5, 5, Qt::green);
  themes.PatternFolder("t", "goodPatt", {"ImgExtension=[png]"});
  WriteTemplate(theme / "goodTmpl");
  // Things that do not load.
  WriteText(theme / "plain.txt", "not a picture");
  WriteText(theme / "file", "a file, no folder");
  WriteText(theme / "wrongPatt" / "patt.ppref", Document("Class:Other", {}));
  fs::create_directories(theme / "wrongTmpl");
  WriteText(theme / "wrongTmpl" / "template.ppref", Document("Class:ImageTemplate", {"ImgFrameRGB=[c.png]"}));
  // These three exist and are of the right kind, so "../x", "../xdir" and "../xtmpl" cannot fall
  // through merely because the target is missing.
  WritePng(themes.Root() / "x", 5, 5, Qt::red);  // right beside the theme folder
  fs::create_directories(themes.Root() / "xdir");
  WriteText(themes.Root() / "xdir" / "patt.ppref", Document("Class:ImagePatt", {}));
  WriteTemplate(themes.Root() / "xtmpl");

  struct Case {
    int64_t type;
    const char* good;
    std::vector<const char*> bad;
  };
  // A name that is good for one type serves as a bad one for another: goodPatt is a folder and no
  // picture, good.png a file and no pattern folder.
  const Case cases[] = {
      {1000, "good.png", {"missing.png", "plain.txt", "goodPatt", "../x", "/etc/passwd"}},
      {1002, "goodPatt", {"missing", "file", "wrongPatt", "../xdir", "good.png"}},
      {1003, "goodTmpl", {"missing", "file", "wrongTmpl", "../xtmpl", "goodPatt"}},
  };
  for (const Case& c : cases) {
    for (const char* bad : c.bad) {
      SCOPED_TRACE(std::to_string(c.type) + " " + bad);
      ASSERT_TRUE(themes.Apply("t", {QStringLiteral("app.*v=[%1]").arg(QLatin1String(c.good)),
                                     QStringLiteral("app.x.*v=[%1]").arg(QLatin1String(bad))}));
      const StyleValue fallback = Mng::GetProp("app", "v", c.type);
      const StyleValue got = Mng::GetProp("app.x", "v", c.type);
      // Stops the test on a different kind, because the std::get calls below throw on a mismatch.
      ASSERT_EQ(got.index(), fallback.index());
      if (c.type == 1000) {
        EXPECT_EQ(std::get<QImage>(got).size(), QSize(5, 5));
      } else if (c.type == 1002) {
        EXPECT_TRUE(std::get<std::shared_ptr<const ImagePatt>>(got)->IsInited());
      } else {
        EXPECT_TRUE(std::get<std::shared_ptr<const ImageTemplate>>(got)->IsInited());
      }
    }
  }
}

}  // namespace

namespace {

TEST(OrvelStyleMngTest, AnInjectedThemeRootServesTheLoadsAfterIt) {
  Themes themes;
  TestSupport::ScopedTempDir other;
  const fs::path style = other.Path() / "Night" / "style.ppref";
  WriteText(style, Document("Class:OrvelStyle", {}));
  WritePng(other.Path() / "Night" / "p.png", 1, 1, Qt::red);
  OrvelStyleMng::SetThemeRoot(other.Path());
  const bool loaded = OrvelStyleMng::LoadStyle(style);
  // Put back before the assertion, which would leave the test on a failed load and let the
  // injected root reach later tests.
  OrvelStyleMng::SetThemeRoot({});
  ASSERT_TRUE(loaded);
  EXPECT_EQ(OrvelStyleMng::ThemeRoot(), themes.Root());
  // The root is back to the old one, but the loaded style goes on finding its files under the root
  // it was loaded with.
  EXPECT_EQ(OrvelStyleMng::GetFileForName("p.png"), other.Path() / "Night" / "p.png");
}

}  // namespace
