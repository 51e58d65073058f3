// Scripts are outside input: every text must compile and run, bounded, without failing.
#include "renamer/RenamerStatement.h"

#include "RenamerTestSupport.h"
#include "renamer/RenamerOperand.h"
#include "renamer/RenamerSource.h"

#include <gtest/gtest.h>

#include <random>
#include <typeinfo>

namespace {

using RenamerTest::FakeFile;

// The sample scripts the script library starts with.
const char* const kSamples[] = {
    "[ファイル名][の指定文字列以外:.][の最後の要素][を小文字にする]",
    "[ファイル名][を小文字にする]",
    "[ファイル名][の左:1文字][を大文字にする]",
    "[作成日:yymmdd_][ファイル名]",
    "[修正日:yymmdd_][ファイル名]",
    "[作成日:yy年mm月dd日]「作成」",
    "[修正日:yy年mm月dd日]「修正」",
    "[ファイル名][の数字部分][の最初の要素][を桁揃えする:4桁]",
    "[ファイル名][ファイルサイズ:KB単位]",
    "[連番:0001から]「_」[ファイル名]",
    "[連番:0001から]「.」[拡張子]",
};

// The keywords the script editor offers, with their example options.
const char* const kPalette[] = {
    "[連番:001から]", "[ファイル名]", "[表示ファイル名]", "[拡張子]", "[ファイルサイズ:KB単位]",
    "[作成日:yy年mm月dd日]", "[修正日:yy年mm月dd日]", "[文字列:ここに入力]", "[の左:3文字]",
    "[の右:3文字]", "[の数字部分]", "[の最初の要素]", "[の最後の要素]", "[の前]", "[の後]",
    "[の指定文字列:ここに入力]", "[の指定文字列以外:ここに入力]", "[を取出す]", "[を削除]",
    "[を置換える:ここに入力]", "[を桁揃えする:3桁]", "[を小文字にする]", "[を大文字にする]",
    "[を確定する]", "[を半角にする]",
};

TEST(RenamerScriptFuzzTest, TheSampleScriptsCompileCleanly) {
  // The size appears in sample 8: 150000 / 1024 is about 146.5 and is shown as 146KB.
  const FakeFile file(QStringLiteral("IMG_0042.JPG"), 150000);
  // Samples 2 and 7 leave the name as it is, because its first letter is already a capital and
  // 0042 already has four digits. Sample 10 shows that the extension comes without its dot, which
  // the script adds itself.
  const struct {
    int sample;
    const char* name;
  } expected[] = {
      {0, "IMG_0042.jpg"}, {1, "img_0042.jpg"},      {2, "IMG_0042.JPG"},       {3, "210105_IMG_0042.JPG"},
      {4, "210105_IMG_0042.JPG"}, {5, "21年01月05日作成"}, {6, "21年01月05日修正"}, {7, "IMG_0042.JPG"},
      {8, "IMG_0042.JPG146KB"}, {9, "0001_IMG_0042.JPG"}, {10, "0001.JPG"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(kSamples[e.sample]);
    // A new statement for each sample, so the numbering in samples 9 and 10 starts at 0001.
    RenamerStatement statement(QString::fromUtf8(kSamples[e.sample]));
    EXPECT_FALSE(statement.CompileErr().has_value());
    RenamerTest::Reporter reporter;
    EXPECT_EQ(statement.Execute(&file, &reporter), QString::fromUtf8(e.name));
    EXPECT_TRUE(reporter.errs.empty());
  }
}

// Random scripts built from the pieces a script is made of, then mutated code point by code
// point: brackets of both kinds, colons, digits, "から", units, date tokens, characters
// outside the Basic Multilingual Plane, NUL and lone surrogates.
class ScriptMaker {
 public:
  // The same seed gives the same scripts again with the same standard library; the distribution's
  // results may differ between libraries.
  explicit ScriptMaker(uint32_t seed) : random_(seed) {}

  // One script in three starts as a whole sample, the others as one to six palette keywords in a
  // row; up to five mutations follow.
  QString Next() {
    std::u32string script;
    if (Pick(3) == 0) {
      script = Ucs4(kSamples[Pick(std::size(kSamples))]);
    } else {
      for (size_t n = 1 + Pick(6); n > 0; --n) script += Ucs4(kPalette[Pick(std::size(kPalette))]);
    }
    for (size_t n = Pick(6); n > 0; --n) Mutate(script);
    QString text = QString::fromUcs4(script.data(), qsizetype(script.size()));
    // A QString may hold a lone surrogate, also one that splits a pair.
    if (Pick(20) == 0) text.insert(qsizetype(Pick(size_t(text.size()) + 1)), QChar(Pick(2) ? 0xD800 : 0xDC00));
    return text;
  }

 private:
  // Returns 0 to count - 1. The count must not be 0, since count - 1 would wrap around to the
  // largest size_t.
  size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random_); }

  // Works in code points so that a mutation cannot cut a character outside the Basic Multilingual
  // Plane in half; lone surrogates are added only at the end of Next.
  static std::u32string Ucs4(const char* utf8) {
    const QList<uint> codes = QString::fromUtf8(utf8).toUcs4();
    return std::u32string(codes.begin(), codes.end());
  }

  void Mutate(std::u32string& script) {
    // Besides unpaired brackets, the list has a 20-digit number, which is too large for 64 bits.
    static const char* const pieces[] = {
        "[", "]", "「", "」", ":", "：", "0", "7", "99999999999999999999", "から", "文字", "桁", "単位",
        "yyyy", "m", "D", "KB", " ", "😀", "𠮷", "-", ".", "ß", "][", "」「", "[の左:", "[を桁揃えする:",
    };
    // May equal the size, which makes the insertions below append.
    const size_t at = script.empty() ? 0 : Pick(script.size() + 1);
    switch (Pick(5)) {
      case 0:
        script.insert(at, Ucs4(pieces[Pick(std::size(pieces))]));
        break;
      case 1:
        // Uses the count form, because a NUL passed as a C string would insert nothing.
        script.insert(at, 1, U'\0');
        break;
      case 2:
        // Pulled back to the last character, since erasing at the very end would remove nothing.
        // Erasing stops at the end of the script when fewer characters are left than asked for.
        if (!script.empty()) script.erase(std::min(at, script.size() - 1), 1 + Pick(4));
        break;
      case 3:
        script.insert(at, Ucs4(kPalette[Pick(std::size(kPalette))]));
        break;
      default:
        // Repeats up to 12 code points of the script at another place. An empty script is skipped
        // because Pick(0) is not allowed.
        if (!script.empty()) script.insert(at, script.substr(Pick(script.size()), 1 + Pick(12)));
        break;
    }
  }

  std::mt19937 random_;
};

// A statement with a numbering source may give another name on its next run, so such scripts are
// exempt from the check that two runs agree.
bool CountsNumbers(const RenamerStatement& statement) {
  for (const auto& e : statement.Elems())
    if (typeid(*e) == typeid(RenamerSource_Number)) return true;
  return false;
}

TEST(RenamerScriptFuzzTest, RandomScriptsCompileAndRunWithinBounds) {
  // An ordinary file, one with no name, no size and, after the reset below, no creation date, and
  // one with the largest size and surrogate pairs at both ends of its name.
  FakeFile files[] = {FakeFile(QStringLiteral("IMG_0042.JPG"), 2048), FakeFile(QString(), 0),
                      FakeFile(QStringLiteral("😀a.1.b😀"), INT64_MAX)};
  files[1].created_.reset();
  ScriptMaker maker(20261214);
  for (int i = 0; i < 100000; ++i) {
    const QString script = maker.Next();
    // Every fourth script runs without a file. The cycles of 4 and 3 have no common factor, so in
    // each 12 rounds every file is used three times.
    const RenamerFileFacts* file = i % 4 == 3 ? nullptr : &files[size_t(i) % 3];
    RenamerStatement statement(script);
    RenamerTest::Reporter reporter;
    const QString first = statement.Execute(file, &reporter);
    // Running without a reporter must work too and must not change the name.
    const QString second = statement.Execute(file, nullptr);
    // Compiled but never run, to show that running a statement leaves its compile error as it was.
    const RenamerStatement fresh(script);

    const auto& err = statement.CompileErr();
    bool ok = first.toUcs4().size() <= RenamerOperand::MaxLength;
    // A compile error of type 2 may leave a statement that still runs, while type 3 must leave no
    // elements and an empty name.
    ok = ok && (!err || err->Type() == 2 || (err->Type() == 3 && statement.Elems().empty() && first.isEmpty()));
    // The position counts code points and may equal the length, which points just past the end.
    ok = ok && (!err || err->Position() <= script.toUcs4().size());
    ok = ok && fresh.CompileErr() == err;
    ok = ok && (CountsNumbers(statement) || second == first);
    // Type 3 is reserved here for compile errors; a run may report only types 0 to 2.
    for (const RenamerError& reported : reporter.errs) ok = ok && reported.Type() >= 0 && reported.Type() <= 2;
    // All checks meet in one assertion that stops at the first bad script and prints its number
    // and text.
    ASSERT_TRUE(ok) << "script #" << i << ": " << script.toStdString();
  }
}

TEST(RenamerScriptFuzzTest, GrowingScriptsStayBounded) {
  // Each stage turns every "a" into eight: unbounded, the ninth stage would need 2 * 8^9
  // characters. The text stops at the operand's limit, and so does the name.
  QString script = QStringLiteral("「a」");
  for (int stage = 0; stage < 9; ++stage)
    script += QStringLiteral("[の指定文字列:a][を置換える:a-a-a-a-a-a-a-a-]");
  const FakeFile file;
  // The tail comes after the text has reached the limit, so nothing of it fits.
  const QString name = RenamerStatement(script + QStringLiteral("「tail」")).Execute(&file, nullptr);
  EXPECT_EQ(name.size(), RenamerOperand::MaxLength);
  // The first stage gives eight times "a-". In the second, the first a becomes that whole text and
  // the old hyphen follows it, hence the double hyphen.
  EXPECT_TRUE(name.startsWith(QStringLiteral("a-a-a-a-a-a-a-a--a-a-"))) << name.left(60).toStdString();

  // The digit must survive the limit: the zeros in front are cut to MaxLength - 1, the 7 stays
  // last, and the x finds no room.
  const QString padded =
      RenamerStatement(QStringLiteral("「7」[を桁揃えする:999999999999999桁]「x」")).Execute(&file, nullptr);
  EXPECT_EQ(padded.size(), RenamerOperand::MaxLength);
  EXPECT_EQ(padded.count(QLatin1Char('0')), RenamerOperand::MaxLength - 1);
  EXPECT_TRUE(padded.endsWith(QLatin1Char('7')));
}

}  // namespace
