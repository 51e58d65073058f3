/*
 * Checks the interpreter that turns a compiled code text and a file into an information text. A
 * test compiles a script source, or spells out the code text by hand where the compiler would not
 * write it, then passes it to the constructor, which accepts or rejects it, and calls GetFInfoOf
 * with a file. Outcomes are read from the returned text, HasError and the rows captured from the
 * log. Capture must begin before the interpreter is constructed, because construction already
 * writes rows. Tests of serial numbers and lasting errors keep one interpreter over several calls.
 */
#include "fileinfo/FileInfoMng.h"
#include "fileinfo/OrvelScriptFInfo.h"

#include "ScriptTestSupport.h"

#include "core/LogMng.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/MacSysInfoMng.h"
#include "support/LoggedRows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

#include <chrono>
#include <random>
#include <utility>
#include <vector>

namespace {

using ScriptTestSupport::Compile;
using ScriptTestSupport::MakeFile;

// The local calendar day of a file time, as the information text shows dates.
QDate LocalDay(const FileFacts::FileTime& time) {
  // The time is cut to whole milliseconds and read as local time, so one instant can fall on
  // different days in different zones.
  return QDateTime::fromMSecsSinceEpoch(
             std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count())
      .date();
}

// The system locale decides the form, so expected dates are built here instead of being written
// out.
QString ShortDate(const QDate& day) { return QLocale::system().toString(day, QLocale::ShortFormat); }

// Run builds a new interpreter for each call, so serial numbers and errors do not carry over;
// tests about such lasting state construct their own.
class OrvelScriptFInfoTest : public testing::Test {
 protected:
  // Runs a code text once for the photo.
  QString Run(const QByteArray& code) { return OrvelScriptFInfo(code).GetFInfoOf(photo_); }

  // Must stay declared before photo_: members are initialized in declaration order, and photo_ is
  // created inside this folder.
  TestSupport::ScopedTempDir dir_;
  // 1536 bytes tell the three size forms apart: 1536 / 1024 gives 1.5KB, the detailed form is
  // 1536Byte and the simple one rounds to 2KB.
  const std::filesystem::path photo_ = MakeFile(dir_.Path(), "photo.jpg", 1536);
  // Noon UTC on 5 March is still 5 March at UTC+11 but already 6 March at UTC+12, so the local day
  // is computed.
  const QDate modified_ = QDateTime::fromSecsSinceEpoch(ScriptTestSupport::kMarch5Noon).date();
};

// The image size reads 不明 because the photo holds 1536 letters x and no picture. Each line ends in
// \r, the last one included.
TEST_F(OrvelScriptFInfoTest, TheDefaultScriptDescribesTheFileLineByLine) {
  const QByteArray code = Compile(FileInfoMng::DefaultScript());
  TestSupport::LoggedRows log;
  OrvelScriptFInfo interpreter(code);
  // MakeFile sets the modification time but cannot set this one, so it is read back from the file
  // system; without it there is no expected text to build.
  const std::optional<FileFacts::FileTime> created = FileFacts::CreationDate(photo_);
  ASSERT_TRUE(created);

  EXPECT_EQ(interpreter.GetFInfoOf(photo_),
            QStringLiteral("種類：\rファイルサイズ：1.5KB(1536Byte)\r画像サイズ：不明\r作成日：") +
                ShortDate(LocalDay(*created)) + QStringLiteral("\r修正日：") + ShortDate(modified_) +
                QStringLiteral("\r"));
  EXPECT_FALSE(interpreter.HasError());
  EXPECT_EQ(interpreter.GetOrgCode(), QString());

  QStringList expected = {QStringLiteral("初期化を開始します：ソースの有効性を検証"), QStringLiteral("初期化完了"),
                          QStringLiteral("ファイル情報を作成します"), QStringLiteral("ファイルの有効性を確認しました")};
  // Only the script's literals get an Item row, in script order; file values and line breaks leave
  // none. Comparing the whole list also catches an extra or misplaced row.
  for (const char* item : {"種類：", "ファイルサイズ：", "(", ")", "画像サイズ：", "作成日：", "修正日："})
    expected << QStringLiteral("Item:") + QString::fromUtf8(item);
  expected << QStringLiteral("ファイル情報作成を完了しました");
  for (QString& row : expected) row.prepend(QStringLiteral("OScrFInfo|"));
  EXPECT_EQ(log.Take(), expected);
}

TEST_F(OrvelScriptFInfoTest, ItemsAndOperatorsGiveTheirTexts) {
  const QString simpleDay = QString::asprintf("%04d%02d%02d", modified_.year(), modified_.month(), modified_.day());
  // A full-width ３ counts like 3. A count past the end (の左99) takes the whole text, while 0 and -1
  // give an empty one. Chained operators work left to right: の左5 makes photo from photo.jpg, and
  // の右2 then makes to.
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("[ファイル名]"), QStringLiteral("photo.jpg")},
      {QStringLiteral("[ファイル名]を詳しく"), QStringLiteral("photo.jpg")},
      {QStringLiteral("[修正日]"), ShortDate(modified_)},
      {QStringLiteral("[修正日]を詳しく"), QLocale::system().toString(modified_, QLocale::LongFormat)},
      {QStringLiteral("[修正日]を簡単に"), simpleDay},
      {QStringLiteral("[サイズ]"), QStringLiteral("1.5KB")},
      {QStringLiteral("[サイズ]を詳しく"), QStringLiteral("1536Byte")},
      {QStringLiteral("[サイズ]を簡単に"), QStringLiteral("2KB")},
      {QStringLiteral("[ファイルの種類]「|」"), QStringLiteral("|")},
      {QStringLiteral("[タイプ]を簡単に"), QStringLiteral("未設定")},
      {QStringLiteral("[クリエーター]"), QStringLiteral("jpg")},
      {QStringLiteral("[画像サイズ][画像サイズ]を詳しく[画像サイズ]を簡単に"), QStringLiteral("不明不明不明")},
      {QStringLiteral("「a」[改行]「b」"), QStringLiteral("a\rb")},
      {QStringLiteral("[ファイル名][の左5]"), QStringLiteral("photo")},
      {QStringLiteral("[ファイル名][の右３]"), QStringLiteral("jpg")},
      {QStringLiteral("[ファイル名][の左5][の右2]"), QStringLiteral("to")},
      {QStringLiteral("[ファイル名][の左99]"), QStringLiteral("photo.jpg")},
      {QStringLiteral("[ファイル名][の左0]"), QString()},
      {QStringLiteral("[ファイル名][の右-1]"), QString()},
      {QStringLiteral("「12345」[の左2]"), QStringLiteral("12")},
      // Operator results are values of their own that later operators take.
      {QStringLiteral("[サイズ]を詳しく[の左4]"), QStringLiteral("1536")},
  };
  for (const auto& [source, expected] : cases) EXPECT_EQ(Run(Compile(source)), expected) << source.toStdString();

  // Codes the compiler does not write: the extension item, codes in small letters, unknown codes.
  const QByteArray header = "OSCR0100TEXTFINF";
  // After the 16-byte header, 0016 counts the two size fields (8) plus what follows them (8), and
  // 0008 counts the instructions alone, four characters each.
  EXPECT_EQ(Run(header + "00160008EXTEname"), QStringLiteral("jpgphoto.jpg"));
  // The unknown ABCD adds nothing and does not stop the C013 after it.
  EXPECT_EQ(Run(header + "00160008ABCDC013"), QStringLiteral("\r"));
  // Here 0021 is 8 + 8 + 5: the literal's 0005 counts its own four digits and the a. That makes
  // one value, @000, so @001 is missing; joining meets it first and the a is lost too.
  EXPECT_EQ(Run(header + "00210008@000@0010005a"), QString()) << "a reference beyond the values";
}

TEST_F(OrvelScriptFInfoTest, NamesWithoutExtensionAndBeyondTwoByteCharacters) {
  const std::filesystem::path readme = MakeFile(dir_.Path(), "README", 3);
  // The compiled item falls back to 未設定 when there is no extension, while the bare EXTE code below
  // gives an empty text.
  EXPECT_EQ(OrvelScriptFInfo(Compile(QStringLiteral("[クリエーター]"))).GetFInfoOf(readme), QStringLiteral("未設定"));
  EXPECT_EQ(OrvelScriptFInfo("OSCR0100TEXTFINF00120004EXTE").GetFInfoOf(readme), QString());
  // Below 1KB the short form is already in bytes, so both forms agree. The slash outside 「」 only
  // separates and does not show.
  EXPECT_EQ(OrvelScriptFInfo(Compile(QStringLiteral("[サイズ]/[サイズ]を詳しく"))).GetFInfoOf(readme), QStringLiteral("3Byte3Byte"));

  const std::filesystem::path twoLetters = MakeFile(dir_.Path(), "ab", 1);
  EXPECT_EQ(OrvelScriptFInfo(Compile(QStringLiteral("[ファイル名][の左3]"))).GetFInfoOf(twoLetters), QStringLiteral("ab"));

  // Counts are characters: a character outside the basic plane is never split.
  const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
  // The literal is split before b because a hex escape takes every hex digit that follows, and b
  // is one.
  const std::filesystem::path faced = MakeFile(dir_.Path(), "a\xF0\x9F\x98\x80" "b.png", 1);
  // The face is one character but two UTF-16 units, so taking two units would cut it in half. From
  // the right, six characters are the face and the five of b.png.
  EXPECT_EQ(OrvelScriptFInfo(Compile(QStringLiteral("[ファイル名][の左2]"))).GetFInfoOf(faced), QStringLiteral("a") + face);
  EXPECT_EQ(OrvelScriptFInfo(Compile(QStringLiteral("[ファイル名][の右6]"))).GetFInfoOf(faced), face + QStringLiteral("b.png"));
}

TEST_F(OrvelScriptFInfoTest, TheCreationDateFollowsTheFile) {
  const std::optional<FileFacts::FileTime> created = FileFacts::CreationDate(photo_);
  ASSERT_TRUE(created);
  const QDate day = LocalDay(*created);
  // 作成日 and 製作日 name the same date, shown here in its simple and its long form.
  EXPECT_EQ(Run(Compile(QStringLiteral("[作成日]を簡単に/[製作日]を詳しく"))),
            QString::asprintf("%04d%02d%02d", day.year(), day.month(), day.day()) +
                QLocale::system().toString(day, QLocale::LongFormat));
}

TEST_F(OrvelScriptFInfoTest, LabelAndCommentComeFromTheExtendedAttributes) {
  BasicFileInfo::FInfo_SetFileLabel(photo_, 2);
  BasicFileInfo::FInfo_SetFileComment(photo_, QStringLiteral("夕焼け"));
  // Some file systems drop these attributes, so both are read back first; otherwise the test would
  // fail for the folder's sake and not the interpreter's.
  if (BasicFileInfo::FInfo_GetFileLabel(photo_) != 2 || BasicFileInfo::FInfo_GetFileComment(photo_).isEmpty())
    GTEST_SKIP() << "the temporary folder's file system keeps no user extended attributes";
  // An empty label name would let the comparison below pass without showing that the label was
  // read.
  ASSERT_FALSE(MacSysInfoMng::MacSys_GetLabelStrAtIndex(2).isEmpty());

  EXPECT_EQ(Run(Compile(QStringLiteral("[ラベル]「/」[コメント]「/」[元のコメント]"))),
            MacSysInfoMng::MacSys_GetLabelStrAtIndex(2) + QStringLiteral("/夕焼け/夕焼け"));
}

TEST_F(OrvelScriptFInfoTest, CodeTextsThatAreNoneAreRejectedForGood) {
  const QString start = QStringLiteral("OScrFInfo|初期化を開始します：ソースの有効性を検証");
  const QString tooShort = QStringLiteral("OScrFInfo|エラー：ソースが短すぎます");
  const QString badHeader = QStringLiteral("OScrFInfo|エラー：ヘッダ不一致");
  // A code text needs at least 24 bytes, 16 of header and 8 of size fields. Length and header are
  // checked separately, so the 20-byte text starting with X gets both rows. Of the size cases,
  // 0016 promises 16 bytes where 12 stand, and 0008 leaves no room for its 4 bytes of
  // instructions.
  const std::vector<std::pair<QByteArray, QStringList>> cases = {
      {"OSCR0100TEXTFINF0008000", {start, tooShort}},
      {"OSCR0100", {start, tooShort}},
      {"XSCR0100TEXTFINF0008", {start, tooShort, badHeader}},
      {"OSCR0100TEXTFINE00080000", {start, badHeader}},
      {"OSCR0001TEXTFINF00120004NAME", {start, badHeader}},
      // Size fields that do not fit the text: silently.
      {"OSCR0100TEXTFINF00160008NAME", {start}},
      {"OSCR0100TEXTFINF00080004NAME", {start}},
      {"OSCR0100TEXTFINF00990004NAME", {start}},
      {"OSCR0100TEXTFINF-0010004NAME", {start}},
      {"OSCR0100TEXTFINF0012-004NAME", {start}},
      {"OSCR0100TEXTFINF9e99-4e9NAME", {start}},
  };
  for (const auto& [code, rows] : cases) {
    TestSupport::LoggedRows log;
    OrvelScriptFInfo interpreter(code);
    EXPECT_TRUE(interpreter.HasError()) << code.toStdString();
    // Taken before the first evaluation, so the rows are the constructor's alone.
    EXPECT_EQ(log.Take(), rows) << code.toStdString();
    EXPECT_EQ(interpreter.GetFInfoOf(photo_), QString()) << code.toStdString();
    EXPECT_EQ(interpreter.GetFInfoOf(photo_), QString()) << code.toStdString();
  }

  // The smallest code text, and a header in small letters, are code texts.
  for (const QByteArray& code : {QByteArray("OSCR0100TEXTFINF00080000"), QByteArray("oscr0100textfinf00120004NAME")}) {
    TestSupport::LoggedRows log;
    OrvelScriptFInfo interpreter(code);
    EXPECT_FALSE(interpreter.HasError()) << code.toStdString();
    EXPECT_EQ(log.Take(), QStringList({start, QStringLiteral("OScrFInfo|初期化完了")}));
  }
  // No instructions is a valid program with an empty result, not an error.
  EXPECT_EQ(Run("OSCR0100TEXTFINF00080000"), QString());
  EXPECT_EQ(Run("oscr0100textfinf00120004NAME"), QStringLiteral("photo.jpg"));
}

TEST_F(OrvelScriptFInfoTest, ReadsBeyondTheCodeTextEndTheEvaluationWithTheTextSoFar) {
  const QByteArray header = "OSCR0100TEXTFINF";
  // The name, then 1001 operators that each make a value.
  QString thousandAndOne = QStringLiteral("[ファイル名]");
  for (int i = 0; i < 1001; ++i) thousandAndOne += QStringLiteral("を詳しく/");
  // The field completes tells whether the closing log row appears. The text alone cannot show it:
  // photo.jpg comes out both of a finished evaluation and of one cut short.
  const struct {
    QByteArray code;
    QString text;
    bool completes;
  } cases[] = {
      // An empty literal ends the table: it and the literals after it are missing.
      {Compile(QStringLiteral("「」「a」")), QString(), false},
      {Compile(QStringLiteral("「a」「」「b」")), QString(), false},
      {Compile(QStringLiteral("「a」「」")), QString(), false},
      // Joining starts at the top: what was joined before the missing value stays.
      {header + "00160008@005NAME", QStringLiteral("photo.jpg"), false},
      {header + "00160008NAME@005", QString(), false},
      // A literal longer than the table, a cut-off last instruction.
      {header + "00180004NAME0009ab", QString(), false},
      {Compile(QStringLiteral("[ファイル名]@12")), QString(), false},
      // 1000 values fit the three-digit references; the next one does not.
      {Compile(thousandAndOne.chopped(QStringLiteral("を詳しく/").size())), QStringLiteral("photo.jpg"), true},
      {Compile(thousandAndOne), QString(), false},
  };
  for (const auto& c : cases) {
    // An empty code text would also give an empty result, and the cases that expect one would pass
    // without testing anything.
    ASSERT_FALSE(c.code.isEmpty());
    TestSupport::LoggedRows log;
    OrvelScriptFInfo interpreter(c.code);
    EXPECT_EQ(interpreter.GetFInfoOf(photo_), c.text) << c.code.left(60).toStdString();
    EXPECT_FALSE(interpreter.HasError()) << "only this evaluation ends";
    EXPECT_EQ(log.Take().contains(QStringLiteral("OScrFInfo|ファイル情報作成を完了しました")), c.completes)
        << c.code.left(60).toStdString();
  }
}

TEST_F(OrvelScriptFInfoTest, OperatorsOnAnEmptyStackReportAndGoOn) {
  const QByteArray header = "OSCR0100TEXTFINF";
  // The number is how many entries the operator tries to take: LEFT and RIGH want a text and a
  // count, the others a single entry. Each failed take writes one StackError row.
  const std::vector<std::pair<QByteArray, int>> cases = {
      {header + "00120004LEFT", 2}, {header + "00120004righ", 2}, {header + "00120004COMP", 1},
      {header + "00120004SIMP", 1}, {header + "00120004INDX", 1},
  };
  for (const auto& [code, errors] : cases) {
    TestSupport::LoggedRows log;
    OrvelScriptFInfo interpreter(code);
    // INDX still leaves a 0 when it finds no entry; the other operators leave an empty text.
    EXPECT_EQ(interpreter.GetFInfoOf(photo_), code.endsWith("INDX") ? QStringLiteral("0") : QString()) << code.toStdString();
    EXPECT_EQ(log.Take().count(QStringLiteral("OScrFInfo|StackError")), errors) << code.toStdString();
    EXPECT_FALSE(interpreter.HasError());
  }
}

// The digits in the source give both start and width: 001 starts at 1 and pads to three. The
// counter belongs to the interpreter, so the same object must be called again.
TEST_F(OrvelScriptFInfoTest, SerialNumbersRunOnAcrossCalls) {
  OrvelScriptFInfo serial(Compile(QStringLiteral("[連番001から]")));
  QStringList numbers;
  for (int i = 0; i < 3; ++i) numbers << serial.GetFInfoOf(photo_);
  EXPECT_EQ(numbers, QStringList({"001", "002", "003"}));

  OrvelScriptFInfo outgrowing(Compile(QStringLiteral("[連番998から]")));
  numbers.clear();
  for (int i = 0; i < 4; ++i) numbers << outgrowing.GetFInfoOf(photo_);
  EXPECT_EQ(numbers, QStringList({"998", "999", "1000", "1001"})) << "a counter keeps all its digits";

  // The first serial number fixes width and start; later ones in the same text count on.
  OrvelScriptFInfo two(Compile(QStringLiteral("[連番01から]「-」[連番500から]")));
  // The second item's 500 is ignored: it continues from 01 with 02, and the next call goes on with
  // 03.
  EXPECT_EQ(two.GetFInfoOf(photo_), QStringLiteral("01-02"));
  EXPECT_EQ(two.GetFInfoOf(photo_), QStringLiteral("03-04"));
}

TEST_F(OrvelScriptFInfoTest, TheStackHolds101EntriesAndAnOverflowEndsTheInterpreter) {
  // The extra entry is a b, so the result shows that the newest entry is the one dropped.
  QString full, over;
  for (int i = 0; i < 101; ++i) full += QStringLiteral("「a」");
  over = full + QStringLiteral("「b」");

  OrvelScriptFInfo fits(Compile(full));
  EXPECT_EQ(fits.GetFInfoOf(photo_), QString(101, QLatin1Char('a')));
  EXPECT_FALSE(fits.HasError());

  TestSupport::LoggedRows log;
  OrvelScriptFInfo overflowing(Compile(over));
  EXPECT_EQ(overflowing.GetFInfoOf(photo_), QString(101, QLatin1Char('a'))) << "the 102nd entry is dropped";
  EXPECT_EQ(log.Take().count(QStringLiteral("OScrFInfo|StackOverFlow")), 1);
  // The overflowing call still returns its text; the error takes effect from the next call on.
  EXPECT_TRUE(overflowing.HasError());
  EXPECT_EQ(overflowing.GetFInfoOf(photo_), QString());
}

TEST_F(OrvelScriptFInfoTest, ACallWithoutAFileEndsTheInterpreter) {
  OrvelScriptFInfo interpreter(Compile(QStringLiteral("[ファイル名]")));
  // Asking without a file gives an empty text but sets no error, as the next call shows. Only
  // GetFInfoOf with an empty path ends the interpreter.
  EXPECT_EQ(interpreter.ResolveItem("NAME"), QString()) << "no file yet";
  EXPECT_EQ(interpreter.GetFInfoOf(photo_), QStringLiteral("photo.jpg"));
  EXPECT_EQ(interpreter.GetFInfoOf({}), QString());
  EXPECT_TRUE(interpreter.HasError());
  EXPECT_EQ(interpreter.GetFInfoOf(photo_), QString());
}

TEST_F(OrvelScriptFInfoTest, AFileGoneBeforeItsDatesEndsTheEvaluation) {
  OrvelScriptFInfo interpreter(Compile(QStringLiteral("[修正日]「x」")));
  const std::filesystem::path gone = dir_.Path() / "gone.jpg";
  // The x lies on top of the stack and is joined first; the unreadable date below it then ends the
  // evaluation. The interpreter itself stays usable for the next file.
  EXPECT_EQ(interpreter.GetFInfoOf(gone), QStringLiteral("x")) << "joining stops at the date";
  EXPECT_EQ(interpreter.GetFInfoOf(photo_), ShortDate(modified_) + QStringLiteral("x"));
}

// Seeded mutations of good code texts (flipped and inserted bytes, cut texts, size fields that
// claim too much or too little) never read outside the text: under AddressSanitizer a stray
// read fails the run. A rejected text gives "" on every call.
TEST_F(OrvelScriptFInfoTest, MutatedCodeTextsNeverReadOutsideTheirBytes) {
  const std::vector<QByteArray> seeds = {
      Compile(FileInfoMng::DefaultScript()),
      Compile(QStringLiteral("[ファイル名][の左3]「あ」[連番0001から][サイズ]を詳しく[の右2]")),
      Compile(QStringLiteral("「」「a」[作成日]を簡単に[ラベル][コメント]")),
  };
  const QByteArray digits = "0123456789-";
  // The fixed seed repeats the same mutations on each run of a build, so a failure can be
  // reproduced.
  std::mt19937 random(1113);
  for (int i = 0; i < 10000; ++i) {
    QByteArray code = seeds[random() % seeds.size()];
    for (unsigned edits = 1 + random() % 3; edits > 0; --edits) {
      // Earlier edits can leave the text empty, and a remainder by size 0 is undefined; position 0
      // still suits the insert and truncate cases.
      const qsizetype at = code.isEmpty() ? 0 : qsizetype(random() % code.size());
      switch (random() % 5) {
        case 0: if (!code.isEmpty()) code[at] = char(random() % 256); break;
        case 1: code.insert(at, char(random() % 256)); break;
        case 2: code.truncate(at); break;
        case 3:  // a size field anywhere from 0000 to 9999, or with a sign
          // Picks offset 16 or 20, the first or second size field; 24 bytes are needed for both to
          // exist. The number is padded to keep the field's width, so 37 becomes 0037.
          if (code.size() >= 24) code.replace(16 + 4 * qsizetype(random() % 2), 4, QByteArray::number(random() % 10000).rightJustified(4, '0'));
          break;
        default:
          if (!code.isEmpty()) code[at] = digits[random() % digits.size()];
          break;
      }
    }
    OrvelScriptFInfo interpreter(code);
    // Read before evaluating, since an evaluation can set the error itself, as a stack overflow
    // does, and still return text.
    const bool rejected = interpreter.HasError();
    const QString first = interpreter.GetFInfoOf(photo_);
    interpreter.GetFInfoOf(photo_);
    if (rejected) {
      ASSERT_EQ(first, QString()) << code.toHex().toStdString();
    }
  }
}

}  // namespace
