// The metadata attribute window: both listings of a file's attributes, by name and by display
// name, and what a second pick, a cancel and a vanished file do to them. Also the launcher
// table's rows of the attribute, alias, native window and worker windows.
#include "sandbox/WinDebugSandBox_Attr.h"

#include "sandbox/SandboxRegistration.h"
#include "sandbox/WinDebugSandBox_Alias.h"
#include "sandbox/WinDebugSandBox_NSWindow.h"
#include "sandbox/WinDebugSandBox_Work.h"

#include "core/Dictionary.h"
#include "core/ErrMng.h"
#include "osbridge/FileFacts.h"
#include "support/LoggedRows.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <sys/xattr.h>

namespace fs = std::filesystem;

namespace {

// Feeds chosen files to the attribute window through scripted dialogs and reads both of its
// listings back: the rows of the tree and the plain text, which have to agree.
class AttrWindowTest : public ::testing::Test {
 protected:
  AttrWindowTest() {
    ErrMng::SetSyslogSink([](int, const QString&) {});
    window_ = WinDebugSandBox_Attr::Instance();
    window_->show();
  }
  ~AttrWindowTest() override {
    // Deleted before the log sink is reset, so that nothing the window logs on its way out reaches
    // the system log.
    delete window_.data();
    ErrMng::SetSyslogSink(nullptr);
  }

  // Writes the file and returns its path. The local QFile closes on return, which flushes the
  // content, so the size is right by the time the window reads it.
  fs::path File(const char* name, const QByteArray& content) {
    const fs::path file = dir_.Path() / name;
    QFile out(QString::fromStdString(file.string()));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
    return file;
  }
  // Queues the answer and then clicks, as the dialog takes it during the click. A click without a
  // queued answer acts as a cancel.
  void Select(const fs::path& file) {
    dialogs_->openAnswers.push_back(file);
    window_->Control<QPushButton>("PushButton1")->click();
  }
  // LB1's rows as "key = value".
  QStringList Rows() const {
    QStringList rows;
    auto* list = window_->Control<QTreeWidget>("LB1");
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      rows << list->topLevelItem(i)->text(0) + " = " + list->topLevelItem(i)->text(1);
    return rows;
  }
  // TA1's text, each line with its break.
  QString Text() const { return window_->Control<QPlainTextEdit>("TA1")->toPlainText(); }
  // Gives the text that belongs to a list of rows, with a break after the last one too. No rows
  // give an empty text and not a single line break.
  static QString Listing(const QStringList& rows) { return rows.isEmpty() ? QString() : rows.join('\n') + '\n'; }

  TestSupport::ScopedTempDir dir_;
  TestSupport::ScopedDialogs dialogs_;
  QPointer<WinDebugSandBox_Attr> window_;
};

TEST_F(AttrWindowTest, ListsEveryAttributeByNameInTheListAndTheText) {
  const fs::path file = File("memo.txt", "12345");
  // The attribute is stored as four bytes without a terminating zero. Some file systems refuse
  // user attributes; the test is then skipped instead of failing.
  if (::setxattr(file.c_str(), "user.xdg.comment", "memo", 4, 0) != 0) GTEST_SKIP() << "no extended attributes here";
  Select(file);

  ASSERT_EQ(dialogs_->openAsks.size(), 1u);
  EXPECT_EQ(window_->Control<QTreeWidget>("LB1")->columnCount(), 2);
  const QStringList rows = Rows();
  // The size is that of the content "12345", five bytes.
  EXPECT_TRUE(rows.contains("kMDItemFSSize = 5")) << rows.join('|').toStdString();
  EXPECT_TRUE(rows.contains("kMDItemFinderComment = memo"));
  EXPECT_TRUE(rows.contains("kMDItemFSName = memo.txt"));
  // The expected date comes from the file itself and is formatted with the system's locale, so the
  // check holds under any regional setting.
  const QDateTime changed = QFileInfo(QString::fromStdString(file.string())).lastModified();
  const QLocale locale = QLocale::system();
  EXPECT_TRUE(rows.contains("kMDItemFSContentChangeDate = " + locale.toString(changed.date(), QLocale::ShortFormat) +
                            " " + locale.toString(changed.time(), QLocale::ShortFormat)));
  // Compares the entire text, so a row missing from either listing, or standing in a different
  // order, is noticed as well.
  EXPECT_EQ(Text(), Listing(rows));
}

TEST_F(AttrWindowTest, DisplayNamesReplaceTheNamesThatHaveOne) {
  const fs::path file = File("memo.txt", "12345");
  if (::setxattr(file.c_str(), "user.xdg.comment", "memo", 4, 0) != 0) GTEST_SKIP() << "no extended attributes here";
  // Checked before the file is picked, so that the listing is built with display names from the
  // start.
  window_->Control<QCheckBox>("CBDispName")->setChecked(true);
  Select(file);

  const QStringList rows = Rows();
  EXPECT_TRUE(rows.contains(QString::fromUtf8("サイズ = 5"))) << rows.join('|').toStdString();
  EXPECT_TRUE(rows.contains(QString::fromUtf8("コメント = memo")));
  EXPECT_TRUE(rows.contains("kMDItemFSName = memo.txt"));  // no display name: the name itself
  // The display name takes the place of the raw name; the attribute must not be listed under both.
  EXPECT_FALSE(rows.contains("kMDItemFSSize = 5"));
  EXPECT_EQ(Text(), Listing(rows));
}

TEST_F(AttrWindowTest, ASecondFileReplacesEverythingAndACancelKeepsIt) {
  const fs::path first = File("first.txt", "1");
  // The two files differ in name and in size, 1 and 2 bytes, so rows left over from the first one
  // would show.
  const fs::path second = File("second.txt", "22");
  Select(first);
  Select(second);
  const QStringList rows = Rows();
  EXPECT_TRUE(rows.contains("kMDItemFSName = second.txt"));
  EXPECT_TRUE(rows.contains("kMDItemFSSize = 2"));
  EXPECT_FALSE(Text().contains("first"));
  // Exactly one name row: the second listing was not appended to the first.
  EXPECT_EQ(rows.filter("kMDItemFSName").size(), 1);

  window_->Control<QPushButton>("PushButton1")->click();  // no answer scripted: cancelled
  // Two picks and the cancelled one make three, so the dialog did open the last time and the
  // unchanged listing is the result of the cancel.
  EXPECT_EQ(dialogs_->openAsks.size(), 3u);
  EXPECT_EQ(Rows(), rows);
  EXPECT_EQ(Text(), Listing(rows));
}

TEST_F(AttrWindowTest, AVanishedFileEmptiesBothAndIsLogged) {
  // Created before the failing pick so that it can collect the row logged then.
  TestSupport::LoggedRows log;
  // Fills both listings first; otherwise finding them empty at the end would not prove that they
  // were cleared.
  Select(File("there.txt", "1"));
  ASSERT_FALSE(Rows().isEmpty());
  // This path is handed to the window without a file ever being made there, which is how a file
  // looks that vanished after being chosen.
  const fs::path gone = dir_.Path() / "gone.txt";
  Select(gone);
  EXPECT_TRUE(Rows().isEmpty());
  EXPECT_EQ(Text(), QString());
  // The row names the failed call and gives the path as a URL, hence the conversion by
  // FileFacts::URLPath.
  EXPECT_TRUE(log.Take().contains("!MDItem|MDItemCreate fail -- path = " + FileFacts::URLPath(gone)));
}

TEST(AttrWindowValueTextTest, EachKindOfValueReadsAsText) {
  const QDateTime date(QDate(2024, 3, 9), QTime(7, 5, 0));
  const QLocale locale = QLocale::system();
  auto nested = Dictionary::Create();
  nested->SetValue("a", 1);
  // A table of values and expected texts, whose names appear in a failure message. -9000000000
  // does not fit into 32 bits, so a narrowing conversion would show; a dictionary is named but not
  // unfolded, while an array puts its items on separate lines.
  const struct {
    const char* name;
    Variant value;
    QString text;
  } cases[] = {
      {"text", Variant("naïve"), QString::fromUtf8("naïve")},
      {"text with a line break", Variant("a\nb"), "a\nb"},
      {"int64", Variant(int64_t{-9000000000}), "-9000000000"},
      {"double keeps its fraction", Variant(2.5), "2.5"},
      {"true", Variant(true), "True"},
      {"false", Variant(false), "False"},
      {"date", Variant(date),
       locale.toString(date.date(), QLocale::ShortFormat) + " " + locale.toString(date.time(), QLocale::ShortFormat)},
      {"dictionary", Variant(nested), "(Dictionary)"},
      {"array, one item a line", Variant::FromArray({Variant("x"), Variant(3)}), "x\n3"},
  };
  for (const auto& c : cases) EXPECT_EQ(WinDebugSandBox_Attr::ValueText(c.value), c.text) << c.name;
}

}  // namespace

namespace {

TEST(SandboxOSWindowsTest, TheLauncherTableOpensEachWindowByItsClassName) {
  // The launcher table has to be filled before ShowWindow can find a window by its name.
  SandboxRegistration::Register();
  // The Instance() functions return different types; the lambdas bring them to QWidget*, so one
  // loop can handle all four. The order must match that of names, since both are read with the
  // same index.
  const std::function<QWidget*()> instances[] = {
      [] { return WinDebugSandBox_Attr::Instance(); },
      [] { return WinDebugSandBox_Alias::Instance(); },
      [] { return WinDebugSandBox_NSWindow::Instance(); },
      [] { return WinDebugSandBox_Work::Instance(); },
  };
  const char* names[] = {"WinDebugSandBox_Attr", "WinDebugSandBox_Alias", "WinDebugSandBox_NSWindow",
                         "WinDebugSandBox_Work"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(SandboxRegistration::ShowWindow(names[i])) << names[i];
    // After ShowWindow, Instance() is expected to give the window just opened; its visibility
    // confirms that the table's entry led to this class.
    QPointer<QWidget> shown = instances[i]();
    EXPECT_TRUE(shown->isVisible()) << names[i];
    ASSERT_TRUE(SandboxRegistration::ShowWindow(names[i]));
    EXPECT_EQ(instances[i](), shown.data()) << names[i];  // the open window, not a second one
    // Each window is deleted before the next turn, so none stays open after the loop.
    delete shown.data();
  }
}

}  // namespace
