/*
 * Pins down, byte for byte, the code text compiled from a script, and the message given instead
 * for a faulty one. A code text has a 16-byte header, a four-digit size of all that follows the
 * header, a four-digit size of the code part, the code words, and a table of literals, each led by
 * a four-digit length that counts itself. Words such as @000 refer to the table by position. Fixed
 * cases come first; a random run then checks the same layout and hands the result to the
 * interpreter.
 */
#include "fileinfo/FileInfoMng.h"
#include "fileinfo/OrvelScriptFInfo.h"
#include "fileinfo/OrvelScriptFInfoCodeReader.h"

#include "ScriptTestSupport.h"

#include "core/ErrMng.h"
#include "support/LoggedRows.h"
#include "support/TestSupport.h"
#include "support/SyslogCapture.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

using ScriptTestSupport::Compile;
using TestSupport::Hex;

const QString kNotKeyword = QStringLiteral(" は有効なキーワードではありません。文字列として扱うためにはこれを「」で囲って下さい。");

TEST(OrvelScriptFInfoCodeReader, TheDefaultScriptCompilesToItsKnownCodeText) {
  TestSupport::LoggedRows log;
  // The dot after を詳しく in this script matters: it keeps the closing parenthesis's reference @003 a
  // word of its own. Written directly after the operator, the reference would be dropped, as a
  // case in the next test shows.
  OrvelScriptFInfoCodeReader reader(FileInfoMng::DefaultScript());

  // The sizes add up as 8 for the two size fields, 76 for 19 code words of four bytes, and 80 for
  // the seven literals (10+20+5+5+16+12+12), which makes 0164. The header is not counted, hence
  // 180 bytes in all.
  const QByteArray expected =
      QByteArray("OSCR0100TEXTFINF01640076@000KINDC013@001SIZE@002SIZECOMP@003C013@004PSIZC013@005CRDAC013@006MDDAC013") +
      "0010" + Hex("8E ED 97 DE 81 46") +                                      // 種類：
      "0020" + Hex("83 74 83 40 83 43 83 8B 83 54 83 43 83 59 81 46") +      // ファイルサイズ：
      "0005(" + "0005)" +                                                      //
      "0016" + Hex("89 E6 91 9C 83 54 83 43 83 59 81 46") +                  // 画像サイズ：
      "0012" + Hex("8D EC 90 AC 93 FA 81 46") +                              // 作成日：
      "0012" + Hex("8F 43 90 B3 93 FA 81 46");                               // 修正日：
  EXPECT_EQ(reader.GetInterpretedSourceAsText(), expected);
  EXPECT_EQ(reader.GetInterpretedSourceAsText().size(), 180);
  EXPECT_FALSE(reader.PrHasErr());
  EXPECT_EQ(reader.GetErrorString(), QString());
  EXPECT_EQ(reader.GetOriginalScr(), FileInfoMng::DefaultScript());
  EXPECT_EQ(log.Take(), QStringList({QStringLiteral("OScrFInfoCR|ソースの解釈を開始します"),
                                     QStringLiteral("OScrFInfoCR|解釈を終了しました。エラーコード：")}));
}

TEST(OrvelScriptFInfoCodeReader, SourcesCompileToTheirCodeTexts) {
  const QByteArray header = "OSCR0100TEXTFINF";
  // An empty source still has its two size fields, so it gives 0008 and 0000. An operator's
  // argument becomes a literal too, and its reference stands before the operator: [の左３] gives
  // @000LEFT and the entry 00053, 8+8+5 = 21 bytes. LEFT and RIGH take a number, 0 when there is
  // none, while INDX keeps its digits as written, 001 included, or an empty entry.
  const std::vector<std::pair<QString, QByteArray>> cases = {
      {QString(), header + "00080000"},
      // The whole source is one word.
      {QStringLiteral("ファイル名"), header + "00120004NAME"},
      {QStringLiteral("[元のファイル名][製作日][作成日][修正日][ファイルの種類][タイプ][クリエーター][ラベル]"
                      "[サイズ][画像サイズ][コメント][元のコメント][改行]"),
       header + "00600052NAMECRDACRDAMDDAKINDTYPECRATLABESIZEPSIZCOMMCOMMC013"},
      {QStringLiteral("［ファイル名］/[サイズ].を簡単に"), header + "00200012NAMESIZESIMP"},
      // The reference of a literal written right after an operator word falls into its ignored rest.
      {QStringLiteral("[サイズ]を詳しく「)」"), header + "00210008SIZECOMP0005)"},
      // Separators and full-width digits inside a literal stay as written.
      {QStringLiteral("「[１.２]」"), header + "00230004@0000011[" + Hex("82 50") + "." + Hex("82 51") + "]"},
      {QStringLiteral("「」"), header + "00160004@0000004"},
      {QStringLiteral("[の左３]"), header + "00210008@000LEFT00053"},
      {QStringLiteral("[の左]"), header + "00210008@000LEFT00050"},
      {QStringLiteral("[の左abc]"), header + "00210008@000LEFT00050"},
      {QStringLiteral("[の右 -3x]"), header + "00220008@000RIGH0006-3"},
      {QStringLiteral("[連番001から]"), header + "00230008@000INDX0007001"},
      {QStringLiteral("[連番から]"), header + "00200008@000INDX0004"},
      {QStringLiteral("[連番x]"), header + "00200008@000INDX0004"},
      // Cut literals are numbered first, operator arguments after them.
      {QStringLiteral("「a」[ファイル名][の左2]「b」"), header + "00430020@000NAME@002LEFT@0010005a0005b00052"},
      // "@" words are copied as they stand, whatever their length.
      {QStringLiteral("[ファイル名]@12"), header + "00150007NAME@12"},
      // Lengths count Shift-JIS bytes, in the code part too.
      {QStringLiteral("@あ"), header + "00110003@" + Hex("82 A0")},
      // Characters that Shift-JIS cannot hold become "?".
      {QString::fromUtf8("「\xC3\xA9\xF0\x9F\x98\x80」"), header + "00180004@0000006??"},
  };
  for (const auto& [source, expected] : cases) {
    OrvelScriptFInfoCodeReader reader(source);
    EXPECT_FALSE(reader.PrHasErr()) << source.toStdString() << ": " << reader.GetErrorString().toStdString();
    EXPECT_EQ(reader.GetInterpretedSourceAsText(), expected) << source.toStdString();
  }
}

TEST(OrvelScriptFInfoCodeReader, FaultySourcesGiveTheirMessageAndNoCodeText) {
  const QString unmatched = QStringLiteral("「 に対応する 」 がありません。");
  const QString tooLarge = QStringLiteral("スクリプトが大きすぎます。");
  QString thousandLiterals, thousandAndOne;
  // A thousand empty literals use up the references 000 to 999. One more has no number left,
  // whether it is written in the source or made from an operator's argument.
  for (int i = 0; i < 1000; ++i) thousandLiterals += QStringLiteral("「」");
  thousandAndOne = thousandLiterals + QStringLiteral("「」");
  // Messages quote the word as it is after literals have been cut out and characters converted, so
  // ファイル名「：」 is reported as ファイル名@000 and the emoji as one question mark.
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("[ファイル名] [改行]"), QStringLiteral("項目   は有効なキーワードではありません。") +
                                                 QStringLiteral("文字列として扱うためにはこれを「」で囲って下さい。")},
      {QStringLiteral("[ファイル名]\n"), QStringLiteral("項目 \n") + kNotKeyword},
      {QStringLiteral("[ファイル名]です"), QStringLiteral("項目 です") + kNotKeyword},
      {QStringLiteral("ファイル名「：」"), QStringLiteral("項目 ファイル名@000") + kNotKeyword},
      {QString::fromUtf8("[\xF0\x9F\x98\x80]"), QStringLiteral("項目 ?") + kNotKeyword},
      {QStringLiteral("「abc"), unmatched},
      {QStringLiteral("「a」[ファイル名]「b"), unmatched},
      // The largest literal fills the length field to 9999; one byte more cannot be written.
      {QStringLiteral("「") + QString(9984, QLatin1Char('x')) + QStringLiteral("」"), tooLarge},
      {QStringLiteral("「") + QString(10000, QLatin1Char('x')) + QStringLiteral("」"), tooLarge},
      // References have three digits: literals 000 to 999.
      {thousandAndOne, tooLarge},
      {thousandLiterals + QStringLiteral("[の左1]"), tooLarge},
  };
  for (const auto& [source, message] : cases) {
    // Both captures are made anew for each case, so rows from an earlier source cannot count for
    // this one.
    TestSupport::SyslogCapture syslog;
    TestSupport::LoggedRows log;
    OrvelScriptFInfoCodeReader reader(source);
    // Only the start of the source is printed, as some cases run to thousands of characters.
    EXPECT_TRUE(reader.PrHasErr()) << source.left(40).toStdString();
    EXPECT_EQ(reader.GetErrorString(), message) << source.left(40).toStdString();
    EXPECT_EQ(reader.GetInterpretedSourceAsText(), QByteArray()) << source.left(40).toStdString();
    EXPECT_EQ(reader.GetOriginalScr(), source);
    EXPECT_EQ(log.Take(), QStringList(QStringLiteral("OScrFInfoCR|ソースの解釈を開始します"))) << "nothing after the error";
    EXPECT_EQ(syslog.LevelLines(), QStringList()) << "an error of the source is no error of the program";
  }

  // 8 bytes of size fields, 4 for @000, 4 for the literal's length and 9983 characters make
  // exactly 9999; the 9984 refused above would need a fifth digit.
  const QByteArray largest = Compile(QStringLiteral("「") + QString(9983, QLatin1Char('x')) + QStringLiteral("」"));
  EXPECT_EQ(largest.left(28), "OSCR0100TEXTFINF99990004@000");
  EXPECT_EQ(largest.size(), 16 + 9999);
  // A thousand references and a thousand empty entries take 4000 bytes each; with the 8 of the
  // size fields that gives 8008, and 4000 for the code part.
  EXPECT_EQ(Compile(thousandLiterals).mid(16, 8), "80084000");
}

// Seeded random sources built from the language's pieces, some of them broken: the compiler
// either refuses a source with a message and no code text, or makes a code text whose size
// fields and literal table describe it exactly, which the interpreter then runs.
TEST(OrvelScriptFInfoCodeReader, RandomSourcesGiveAMessageOrAConsistentCodeText) {
  // @12 can leave the code part at a length that is no multiple of four, and @000 may name a
  // literal the source does not have. The interpreter must take both without an error.
  const QStringList words = {
      QStringLiteral("ファイル名"), QStringLiteral("サイズ"), QStringLiteral("改行"), QStringLiteral("作成日"),
      QStringLiteral("を詳しく"), QStringLiteral("を簡単に"), QStringLiteral("の左"), QStringLiteral("の右３"),
      QStringLiteral("連番01から"), QStringLiteral("連番"), QStringLiteral("@12"), QStringLiteral("@000"),
  };
  const QStringList noise = {
      QStringLiteral("["), QStringLiteral("]"), QStringLiteral("."), QStringLiteral("［"), QStringLiteral("］"),
      QStringLiteral("/"), QStringLiteral("「"), QStringLiteral("」"), QStringLiteral(" "), QStringLiteral("\n"),
      QStringLiteral("x"), QStringLiteral("９"), QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("です"),
  };
  TestSupport::ScopedTempDir dir;
  const std::filesystem::path file = ScriptTestSupport::MakeFile(dir.Path(), "a.txt", 10);
  // The fixed seed gives the same sources on each run of a build, so a source that fails can be
  // met again.
  std::mt19937 random(20261214);
  const auto pick = [&random](const QStringList& list) { return list[int(random() % list.size())]; };
  int compiled = 0;
  for (int i = 0; i < 10000; ++i) {
    QString source;
    for (unsigned units = random() % 8; units > 0; --units) {
      // Of ten draws one adds a bare noise piece, two a literal and seven a bracketed word, so
      // enough sources stay valid for the count at the end. The noise inside a literal may itself
      // be a quote mark, which can close it early.
      switch (random() % 10) {
        case 0: source += pick(noise); break;
        case 1: case 2: source += QStringLiteral("「") + pick(noise) + pick(words) + QStringLiteral("」"); break;
        default: source += QLatin1Char('[') + pick(words) + QLatin1Char(']'); break;
      }
    }
    OrvelScriptFInfoCodeReader reader(source);
    const QByteArray code = reader.GetInterpretedSourceAsText();
    if (reader.PrHasErr()) {
      ASSERT_FALSE(reader.GetErrorString().isEmpty()) << source.toStdString();
      ASSERT_TRUE(code.isEmpty()) << source.toStdString();
      continue;
    }
    ++compiled;
    // 24 bytes are the header and both size fields, the least a code text can have; the reads
    // below rely on them.
    ASSERT_GE(code.size(), 24) << source.toStdString();
    ASSERT_EQ(code.left(16), "OSCR0100TEXTFINF") << source.toStdString();
    ASSERT_EQ(code.mid(16, 4).toInt(), code.size() - 16) << source.toStdString();
    // The literal table starts right behind the code part, whose size is the second field.
    qsizetype pos = 24 + code.mid(20, 4).toInt();
    while (pos < code.size()) {
      const int entry = code.mid(pos, 4).toInt();
      // An entry counts its own four digits, so less than 4 is wrong. The check also keeps the
      // loop going forward: text that is no number reads as 0 and would leave pos where it is.
      ASSERT_GE(entry, 4) << source.toStdString();
      pos += entry;
    }
    ASSERT_EQ(pos, code.size()) << "the table ends with its last literal: " << source.toStdString();
    OrvelScriptFInfo interpreter(code);
    ASSERT_FALSE(interpreter.HasError()) << source.toStdString();
    // The result is not compared, as a random script has no expected text; the call only has to
    // return.
    interpreter.GetFInfoOf(file);
  }
  // Without this a compiler that refused all sources would pass, since refused ones skip the
  // layout checks.
  EXPECT_GT(compiled, 2000) << "enough of the sources compile to test the code texts";
}

}  // namespace
