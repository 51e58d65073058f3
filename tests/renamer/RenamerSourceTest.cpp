/*
 * Checks the text each source takes from a file's facts, and the diagnostics for options it can't
 * use. Most cases compile and run a whole script against a fake file whose facts are set
 * beforehand. A bad option still yields the default form together with a type 1 error, while an
 * absent fact yields empty text and no error. Sequence numbers differ from the rest: they keep a
 * count inside the compiled statement, so their tests run one statement several times.
 */
#include "renamer/RenamerSource.h"

#include "RenamerTestSupport.h"

#include <gtest/gtest.h>

namespace {

using RenamerTest::FakeFile;
using RenamerTest::ExpectScripts;

const QString kNoDateToken = QStringLiteral(
    "オプションの指定が不適切です（yyyy,yy,mm,m,dd,dが一つもありません）。オプションの指定を無視します。");

// The unit is quoted without its 単位 ending and without blanks, so both "単位" and a lone space
// report an empty unit.
QString BadUnit(const QString& unit) {
  return QStringLiteral("オプション「") + unit +
         QStringLiteral("」は有効な単位ではありません。オプションの指定を無視します。");
}

// The two dates differ so that a mix-up would show. Tokens are matched in either case and the
// longest goes first: "yyy" gives "21" and a literal "y", and the D of "Date" becomes the day,
// "5ate".
TEST(RenamerSourceTest, Dates) {
  FakeFile file;
  file.modified_ = QDate(1999, 11, 23);
  ExpectScripts(
      {
          {"[作成日]", "21年01月05日", {}},
          {"[作成日:yyyy-m-d]", "2021-1-5", {}},
          {"[作成日:YYYY.MM.DD]", "2021.01.05", {}},
          {"[作成日:Date: yyyy]", "5ate: 2021", {}},
          {"[作成日:yyy]", "21y", {}},
          {"[作成日:abc]", "21年01月05日", {RenamerError(1, 0, kNoDateToken)}},
          {"[作成日: ]", "21年01月05日", {RenamerError(1, 0, kNoDateToken)}},
          {"[修正日]", "99年11月23日", {}},
          {"[修正日:yymmdd_]", "991123_", {}},
          {"[修正日:m/d]", "11/23", {}},
          {"[修正日:xyz]", "99年11月23日", {RenamerError(1, 0, kNoDateToken)}},
      },
      &file);
}

// Calls the source directly because the last error belongs to the object. The second call, with a
// null file, must clear what the first one left.
TEST(RenamerSourceTest, ADiagnosticLastsUntilTheNextRun) {
  RenamerSource_CrDate source;
  source.SetOptions(QStringLiteral("abc"));
  const FakeFile file;
  EXPECT_EQ(source.GetSourceOf(&file).Source(), "21年01月05日");
  EXPECT_EQ(source.GetLastError(), RenamerError(1, 0, kNoDateToken));
  EXPECT_EQ(source.GetSourceOf(nullptr).Source(), "");
  EXPECT_FALSE(source.GetLastError().has_value());
}

// Covers both forms of an unreadable date, an empty optional and an invalid QDate. The option
// "abc" isn't reported here, as there is no date to format.
TEST(RenamerSourceTest, AnUnreadableDateGivesNothing) {
  FakeFile file;
  file.created_.reset();
  file.modified_ = QDate();
  ExpectScripts({{"[作成日]", "", {}}, {"[作成日:abc]", "", {}}, {"[修正日:yyyy]", "", {}}}, &file);
}

// The unit is chosen before rounding, so 1048575 gives "1024KB" and not "1MB". Halves round up:
// 1536 / 1024 = 1.5 gives 2. TB is the largest unit, so 2^50 bytes stay at 1024TB.
TEST(RenamerSourceTest, SizeWithAChosenUnit) {
  const struct {
    int64_t length;
    const char* name;
  } cases[] = {
      {0, "0Byte"},        {1023, "1023Byte"}, {1024, "1KB"},
      {1536, "2KB"},       {1048575, "1024KB"}, {1048576, "1MB"},
      {1610612736, "2GB"}, {int64_t(1) << 40, "1TB"}, {int64_t(1) << 50, "1024TB"},
      {INT64_MAX, "8388608TB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const FakeFile file(QStringLiteral("f"), c.length);
    ExpectScripts({{"[ファイルサイズ]", c.name, {}}}, &file);
  }
}

// A fixed unit may round down to nothing, as 1536 bytes do in MB. An unknown unit falls back to
// the automatic choice, here 2KB.
TEST(RenamerSourceTest, SizeWithAFixedUnit) {
  const FakeFile file(QStringLiteral("f"), 1536);
  ExpectScripts(
      {
          {"[ファイルサイズ:KB単位]", "2KB", {}},
          {"[ファイルサイズ:kb]", "2KB", {}},
          {"[ファイルサイズ:KB 単位]", "2KB", {}},
          {"[ファイルサイズ:MB]", "0MB", {}},
          {"[ファイルサイズ:BYTE単位]", "1536Byte", {}},
          {"[ファイルサイズ:PB単位]", "2KB", {RenamerError(1, 0, BadUnit("PB"))}},
          {"[ファイルサイズ:単位]", "2KB", {RenamerError(1, 0, BadUnit(""))}},
          {"[ファイルサイズ: ]", "2KB", {RenamerError(1, 0, BadUnit(""))}},
      },
      &file);
}

// The extension is what follows the last dot, even when that dot opens the name; a closing dot
// gives an empty one.
TEST(RenamerSourceTest, NameDisplayNameAndExtension) {
  const struct {
    const char* name;
    const char* extension;
  } cases[] = {
      {"photo", ""},  {"photo.JPG", "JPG"},   {"A.tar.gz", "gz"},
      {".profile", "profile"}, {"name.", ""}, {"写真.😀", "😀"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FakeFile file(QString::fromUtf8(c.name));
    ExpectScripts({{"[拡張子]", c.extension, {}}, {"[ファイル名]", c.name, {}}}, &file);
  }
  FakeFile file(QStringLiteral("Pictures"));
  file.displayName_ = QStringLiteral("ピクチャ");
  ExpectScripts({{"[表示ファイル名]", "ピクチャ", {}}}, &file);
  EXPECT_EQ(RenamerSource_Extension::Description(), "");
}

// The sequence number needs no file, so it still gives "01" when the file is null.
TEST(RenamerSourceTest, ANullFileGivesNothingAndNoDiagnostic) {
  ExpectScripts(
      {
          {"[ファイル名][表示ファイル名][拡張子]", "", {}},
          {"[作成日:abc][修正日]", "", {}},
          {"[ファイルサイズ:PB]", "", {}},
          {"[連番:01から]「x」", "01x", {}},
      },
      nullptr);
  // A file that exists but can't supply its facts must behave like a null one.
  FakeFile absent;
  absent.name_.reset();
  absent.displayName_.reset();
  absent.length_.reset();
  ExpectScripts({{"[ファイル名][表示ファイル名][拡張子][ファイルサイズ:PB]", "", {}}}, &absent);
}

// The names three runs of one compiled statement give.
QStringList ThreeRuns(RenamerStatement& statement) {
  // The same statement is executed each time; compiling it anew would restart its count.
  const FakeFile file;
  QStringList names;
  for (int i = 0; i < 3; ++i) names << statement.Execute(&file, nullptr);
  return names;
}

// The padding width is the length of the number as written, up to twelve: "0098" runs on to
// "0100", "-5" starts at 0 with width two, and "2.9" starts at 2 with width three. At the largest
// int64_t the count stays put instead of overflowing.
TEST(RenamerSourceTest, SequenceNumbersCountRunByRun) {
  const struct {
    const char* option;
    QStringList names;
  } cases[] = {
      {"001から", {"001", "002", "003"}},
      {"8から", {"8", "9", "10"}},
      {"0098から", {"0098", "0099", "0100"}},
      {"から", {"0", "1", "2"}},
      {"", {"0", "1", "2"}},
      {"-5から", {"00", "01", "02"}},
      {"2.9から", {"002", "003", "004"}},
      {"000000000000000000001から", {"000000000001", "000000000002", "000000000003"}},
      {"9223372036854775807から", {"9223372036854775807", "9223372036854775807", "9223372036854775807"}},
      {"99999999999999999999999から", {"9223372036854775807", "9223372036854775807", "9223372036854775807"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    RenamerStatement statement(QStringLiteral("[連番:") + QString::fromUtf8(c.option) + "]");
    EXPECT_EQ(ThreeRuns(statement), c.names);
  }

  // Two sequence elements in one statement count independently, and a second statement compiled
  // from the same script starts over.
  RenamerStatement two(QStringLiteral("[連番:1から]「-」[連番:10から]"));
  EXPECT_EQ(ThreeRuns(two), (QStringList{"1-10", "2-11", "3-12"}));
  RenamerStatement again(QStringLiteral("[連番:1から]「-」[連番:10から]"));
  EXPECT_EQ(again.Execute(nullptr, nullptr), "1-10");
}

}  // namespace
