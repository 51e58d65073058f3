/*
 * Style documents are written as raw bytes into a scratch folder, loaded through PlanePrefs, and
 * compared as key=value lists along with name and versions. The tests then go the other way: pairs
 * set in memory are saved, compared byte for byte and loaded again. The last test shows a document
 * in the debug window and checks that closing destroys it. The fixture's one file path serves both
 * parsing and saving, and its system-log capture shows which failures are reported.
 */
#include "CoreTestSupport.h"
#include "SettingsTestSupport.h"
#include "core/PlanePrefs.h"
#include "core/PlanePrefsViewer.h"
#include "messages/MC.h"
#include "support/TestSupport.h"

#include <QPointer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using SettingsTest::ReadBytes;
using SettingsTest::WriteBytes;

class PlanePrefsTest : public ::testing::Test {
 protected:
  fs::path File() const { return dir_.Path() / "style.ppref"; }
  PlanePrefs Parse(const QByteArray& text) {
    WriteBytes(File(), text);
    return PlanePrefs(File());
  }
  // Values are fetched by key and not by position, so a pair appears correctly only if index
  // access and key lookup agree. The list keeps index order, which the expected lists rely on.
  static QStringList Pairs(const PlanePrefs& doc) {
    QStringList pairs;
    for (int64_t i = 0; i < doc.Count(); ++i)
      pairs << doc.GetKeyAtIndex(i) + QLatin1Char('=') + doc.GetPrefForKey(doc.GetKeyAtIndex(i));
    return pairs;
  }

  TestSupport::ScopedTempDir dir_;
  TestSupport::SyslogCapture syslog_;
};

TEST_F(PlanePrefsTest, ParseTable) {
  struct Case {
    const char* name;
    QByteArray text;
    QStringList pairs;
    const char* docName = "";
    int64_t version = 0;
    int64_t compVersion = 0;
  };
  // Inner spaces go from a key but stay in a value, which runs from the first bracket after the
  // equals sign to the last closing one: the indented pair gives key "Note" and value " a=[b] ".
  // Color then color is one entry, with the first spelling and the last value. CompVersion follows
  // Version unless its own tag gives a non-zero number, even when that tag comes first: 12.7 gives
  // 12 and 12, 90 with 100 stays 90, and 0 with 100 becomes 100.
  const std::vector<Case> cases = {
      {"header with inner spaces", "! Format = [ PlanePrefs ]\na=[1]\n", {"a=1"}},
      {"header in lower case", "!format=[planeprefs]\na=[1]\n", {"a=1"}},
      {"header plus a character", "!Format=[PlanePrefs]x\na=[1]\n", {}},
      {"comment before the header", "% note\n!Format=[PlanePrefs]\na=[1]\n", {}},
      {"empty file", "", {}},
      {"indented pair", "!Format=[PlanePrefs]\n \t No te = [ a=[b] ]  \n", {"Note= a=[b] "}},
      {"comments and blank lines", "!Format=[PlanePrefs]\n\n \t\n  % a=[no]\nb=[yes]\n", {"b=yes"}},
      {"keys differing in case", "!Format=[PlanePrefs]\nColor=[red]\ncolor=[blue]\n", {"Color=blue"}},
      {"tab inside a value", "!Format=[PlanePrefs]\nt=[a\tb]\n", {"t=a b"}},
      {"lines that are no pairs", "!Format=[PlanePrefs]\nnoequals[x]\nnobracket=x]\nopen=[x\nok=[]\n", {"ok="}},
      {"multi-byte text before a missing bracket", "!Format=[PlanePrefs]\nk=[日本\n", {}},
      {"tags", "!Format=[PlanePrefs]\n!DocumentName=[Class:OrvelStyle]\n!DocumentVersion=[12.7]\n", {},
       "Class:OrvelStyle", 12, 12},
      {"negative version", "!Format=[PlanePrefs]\n!documentversion=[-3]\n", {}, "", -3, -3},
      {"version without a number", "!Format=[PlanePrefs]\n!DocumentVersion=[x]\n", {}, "", 0, 0},
      {"own compatibility version", "!Format=[PlanePrefs]\n!CompVersion=[90]\n!DocumentVersion=[100]\n", {}, "", 100, 90},
      {"zero compatibility version", "!Format=[PlanePrefs]\n!DocumentVersion=[100]\n!CompVersion=[0]\n", {}, "", 100, 100},
      {"later line wins", "!Format=[PlanePrefs]\n!DocumentName=[A]\n!DocumentName=[B]\n", {}, "B"},
      {"CR line ends", "!Format=[PlanePrefs]\r!DocumentName=[N]\ra=[1]\rb=[2]\r", {"a=1", "b=2"}, "N"},
      {"CR LF line ends", "!Format=[PlanePrefs]\r\n!DocumentName=[N]\r\na=[1]\r\nb=[2]\r\n", {"a=1", "b=2"}, "N"},
      {"byte-order mark", "\xEF\xBB\xBF!Format=[PlanePrefs]\na=[1]", {"a=1"}},
  };
  for (const Case& c : cases) {
    const PlanePrefs doc = Parse(c.text);
    EXPECT_EQ(Pairs(doc), c.pairs) << c.name;
    EXPECT_EQ(doc.Name, QString::fromUtf8(c.docName)) << c.name;
    EXPECT_EQ(doc.Version, c.version) << c.name;
    EXPECT_EQ(doc.CompVersion, c.compVersion) << c.name;
    EXPECT_EQ(doc.PrefFile, File()) << c.name;
  }
  // Checked once after all the cases: rejected headers and malformed lines are dropped without a
  // system-log entry.
  EXPECT_TRUE(syslog_.Entries().empty());
}

TEST_F(PlanePrefsTest, UnknownTagIsLoggedAndLoadingGoesOn) {
  SettingsTest::LoggedRows rows;
  // Only the first line counts as the header; its repeat is read as a tag, found unknown and
  // logged, and the pair after it still loads.
  const PlanePrefs doc = Parse("!Format=[PlanePrefs]\n!Format=[PlanePrefs]\na=[1]\n");
  EXPECT_EQ(rows.Take(), (QStringList{"!PlanePrefs|invalid tag : !Format=PlanePrefs"}));
  EXPECT_EQ(Pairs(doc), (QStringList{"a=1"}));
}

TEST_F(PlanePrefsTest, KeysAtIndexAndMissingKeys) {
  PlanePrefs doc;
  // The value comes first and the key second, so the third call replaces b's 1 with 2 and keeps
  // the lower-case spelling.
  doc.SetPrefWithKey(QStringLiteral("1"), QStringLiteral("b"));
  doc.SetPrefWithKey(QString(), QStringLiteral("empty"));
  doc.SetPrefWithKey(QStringLiteral("2"), QStringLiteral("B"));
  EXPECT_EQ(Pairs(doc), (QStringList{"b=2", "empty="}));
  EXPECT_EQ(doc.GetKeyAtIndex(-1), QString());
  EXPECT_EQ(doc.GetKeyAtIndex(doc.Count()), QString());
  EXPECT_EQ(doc.GetPrefForKey(QStringLiteral("missing")), QString());
  // An empty value and a missing key both read back as an empty string; HasKey is what tells them
  // apart.
  EXPECT_TRUE(doc.HasKey(QStringLiteral("EMPTY")));
  EXPECT_FALSE(doc.HasKey(QStringLiteral("missing")));

  doc.Name = QStringLiteral("N");
  doc.DeleteAll();
  EXPECT_EQ(doc.Count(), 0);
  EXPECT_EQ(doc.Name, QStringLiteral("N"));
}

TEST_F(PlanePrefsTest, SaveWritesTheDocumentAndReadsBack) {
  PlanePrefs doc(File());
  EXPECT_EQ(doc.Count(), 0) << "a missing file gives an empty document";
  doc.Name = QStringLiteral("N");
  doc.Version = 3;
  doc.SetPrefWithKey(QStringLiteral("v"), QStringLiteral("k"));
  doc.Save();
  EXPECT_EQ(ReadBytes(File()), ("!Format=[PlanePrefs]\n!DocumentName=[N]\n!DocumentVersion=[3]\n" +
                                MC::Msg_PlanePref_Comment() + "\nk=[v]\n")
                                   .toUtf8());

  // The tab comes back as a space, while the brackets, the equals sign and the trailing space
  // survive, because a value ends at the line's last closing bracket.
  doc.SetPrefWithKey(QStringLiteral("a\tb ] =[c "), QStringLiteral("odd"));
  doc.SetPrefWithKey(QStringLiteral("色"), QStringLiteral("名前"));
  doc.Version = -7;
  doc.Save();
  const PlanePrefs back(File());
  EXPECT_EQ(back.Name, QStringLiteral("N"));
  EXPECT_EQ(back.Version, -7);
  EXPECT_EQ(back.CompVersion, -7);
  EXPECT_EQ(Pairs(back), (QStringList{"k=v", "odd=a b ] =[c ", "名前=色"}));
  EXPECT_TRUE(syslog_.Entries().empty());
}

TEST_F(PlanePrefsTest, SaveWithoutAFileOrAFolderWritesNothing) {
  PlanePrefs none;
  none.SetPrefWithKey(QStringLiteral("v"), QStringLiteral("k"));
  none.Save();
  EXPECT_TRUE(fs::is_empty(dir_.Path()));

  PlanePrefs lost(dir_.Path() / "gone" / "x.ppref");
  lost.Save();
  EXPECT_TRUE(fs::is_empty(dir_.Path()));
  // One entry for both saves: the document without a path is skipped silently, and only the
  // missing folder, which Save does not create, is reported.
  ASSERT_EQ(syslog_.Entries().size(), 1u) << "a failed write is logged";
  EXPECT_TRUE(syslog_.Entries()[0].second.startsWith(QStringLiteral("[err] sender=PlanePrefs,msg=cannot save ")));
}

TEST_F(PlanePrefsTest, ViewerListsNameVersionAndPairsUnderTheFileName) {
  const PlanePrefs doc = Parse("!Format=[PlanePrefs]\n!DocumentName=[Class:ImagePatt]\n!DocumentVersion=[4]\n"
                               "!CompVersion=[2]\nfillColor=[&h00FF0000]\nlineWidth=[2]\n");
  QPointer<PlanePrefsViewer> viewer = PlanePrefDebugMng::OpenPlanePrefViewer(&doc);
  ASSERT_TRUE(viewer);
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_EQ(viewer->windowTitle(), QStringLiteral("style.ppref"));
  EXPECT_EQ(viewer->size(), QSize(439, 311));
  EXPECT_EQ(viewer->minimumSize(), QSize(64, 64));
  auto* list = viewer->findChild<QTreeWidget*>(QStringLiteral("ListBox1"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->geometry(), viewer->rect());
  EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("key"));
  EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("value"));
  QStringList rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    rows << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(1);
  // The compatibility version 2 has no row; name and version come before the pairs.
  EXPECT_EQ(rows, (QStringList{"Name|Class:ImagePatt", "Version|4", "fillColor|&h00FF0000", "lineWidth|2"}));

  QPointer<PlanePrefsViewer> second = PlanePrefDebugMng::OpenPlanePrefViewer(nullptr);
  EXPECT_NE(second, viewer) << "every call opens another window";
  EXPECT_EQ(second->windowTitle(), QStringLiteral("名称未設定.ppref"));
  EXPECT_TRUE(second->isVisible());

  for (PlanePrefsViewer* window : {viewer.data(), second.data()}) window->close();
  // Closing only schedules the deletion, and no event loop runs here, so the deferred deletes are
  // delivered by hand before the pointers are checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(viewer.isNull()) << "closing discards the window";
  EXPECT_TRUE(second.isNull());
}

}  // namespace
