/*
 * Checks which parts of a text the selectors pick, in two ways. The script cases compile and run a
 * whole statement, so they see the joined text and its diagnostics. The run cases apply a selector
 * straight to an operand and read back the separate pieces, which joining would hide: "10", "4",
 * "8" would read as "1048".
 */
#include "renamer/RenamerSelector.h"

#include "RenamerTestSupport.h"
#include "renamer/RenamerOperand.h"

#include <gtest/gtest.h>

namespace {


// Expected when the count after の左 or の右 reads as zero: written as 0, not a number, negative or
// left out.
const RenamerError kZeroLength(0, 0,
                               QStringLiteral("長さの指定が0文字と解釈されました。この指定はすべての選択を解除して"
                                              "しまいます。「:」以降の指定に誤りがないか確認してください"));

// Runs each case against one default file, named abc123.txt. An empty error list asserts that
// nothing is reported.
void ExpectCases(const std::vector<RenamerTest::ScriptCase>& cases) {
  const RenamerTest::FakeFile file;
  RenamerTest::ExpectScripts(cases, &file);
}

// The count applies to each run: digits 1996 and 2007 with 2 from the left give 19 and 20, hence
// "1920". Fractions are cut off, a count beyond the run takes all of it, and an emoji counts as
// one character.
TEST(RenamerSelectorTest, LeftAndRight) {
  ExpectCases({
      {"「オルベル」[の左:1文字]", "オ", {}},
      {"「オルベル」[の右:1文字]", "ル", {}},
      {"「1996年と2007年」[の数字部分][の左:2文字]", "1920", {}},
      {"「1996年と2007年」[の数字部分][の右:2文字]", "9607", {}},
      {"「abc」[の左:5文字]", "abc", {}},
      {"「abc」[の右:99999999999999999999999]", "abc", {}},
      {"[ファイル名][の左: 3 文字]", "abc", {}},
      {"[ファイル名][の左:2.9文字]", "ab", {}},
      {"[ファイル名][の左:0文字]", "", {kZeroLength}},
      {"[ファイル名][の右:abc]", "", {kZeroLength}},
      {"[ファイル名][の左]", "", {kZeroLength}},
      {"[ファイル名][の左:-2文字]", "", {kZeroLength}},
      {"[の左:0文字]", "", {}},
      {"「😀ab」[の左:1文字]", "😀", {}},
      {"「ab😀」[の右:1文字]", "😀", {}},
  });
}

// Before and after are measured from the outer edges of the selection: in a1b2c only "c" follows
// the last digit run. With no digits found, before gives nothing rather than the whole text.
// Full-width digits are not picked.
TEST(RenamerSelectorTest, DigitsFirstLastBeforeAfter) {
  ExpectCases({
      {"「Ver10.4.8」[の数字部分]", "1048", {}},
      {"「2007年01月」[の数字部分][の最初の要素]", "2007", {}},
      {"「2007年01月」[の数字部分][の最後の要素]", "01", {}},
      {"「2007」[の最初の要素]", "2007", {}},
      {"「オルベル3.2」[の数字部分][の前]", "オルベル", {}},
      {"「3.2」[の数字部分][の前]", "", {}},
      {"「a1b2c」[の数字部分][の後]", "c", {}},
      {"「a1b2」[の数字部分][の後]", "", {}},
      {"[ファイル名][の左:3文字][の後]", "123.txt", {}},
      {"「abc」[の数字部分][の前]", "", {}},
      {"「１２3」[の数字部分]", "3", {}},
      {"「-1.5e3」[の数字部分]", "153", {}},
  });
}

// Adjacent matches merge into one run, so 猫猫 is replaced by a single "#". Matching ignores case,
// and without an option the selection stays as it was.
TEST(RenamerSelectorTest, MatchAndUnmatch) {
  ExpectCases({
      {"「猫犬猫猫犬」[の指定文字列:猫][を置換える:#]", "#犬#犬", {}},
      {"「猫犬猫猫犬」[の指定文字列:猫]", "猫猫猫", {}},
      {"「子豚狸狐猫」[の指定文字列以外:狐][を置換える:#]", "#狐#", {}},
      {"「ab-1b1」[の指定文字列以外:-][の指定文字列:1]", "11", {}},
      {"「12.34」[の数字部分][の指定文字列以外:xx]", "1234", {}},
      {"「ABC」[の指定文字列:b][を置換える:x]", "AxC", {}},
      {"「aXa」[の指定文字列以外:x]", "aa", {}},
      {"「abc」[の指定文字列]", "abc", {}},
      {"「abc」[の指定文字列以外]", "abc", {}},
      {"「abc」[の指定文字列:z]", "", {}},
      {"「aaa」[の指定文字列:aa][を置換える:#]", "#a", {}},
      {"「the big cat」[の指定文字列以外: ][の最後の要素][を置換える:dog]", "the big dog", {}},
      {"「a😀b😀」[の指定文字列以外:😀][を置換える:x]", "x😀x😀", {}},
  });
}

// The runs a selector leaves, before any Get.
std::vector<QString> RunsAfter(RenamerSelector&& selector, const QString& text, const QString& option) {
  // A "|" in the text is first used to split it, so that the selector under test starts from
  // several runs.
  RenamerOperand operand(text);
  if (text.contains(QLatin1Char('|'))) {
    RenamerSelector_UnMatch split;
    split.SetOptions(QStringLiteral("|"));
    split.MakeSelectionOf(&operand);
  }
  selector.SetOptions(option);
  selector.MakeSelectionOf(&operand);
  std::vector<QString> runs;
  for (int64_t k = 0; k < operand.SelectionCount(); ++k) runs.push_back(operand.Selection(k));
  return runs;
}

TEST(RenamerSelectorTest, RunsAreSeparate) {
  using Runs = std::vector<QString>;
  EXPECT_EQ(RunsAfter(RenamerSelector_Number(), "Ver10.4.8", ""), (Runs{"10", "4", "8"}));
  EXPECT_EQ(RunsAfter(RenamerSelector_Match(), "猫犬猫猫犬", "猫"), (Runs{"猫", "猫猫"}));
  EXPECT_EQ(RunsAfter(RenamerSelector_UnMatch(), "子豚狸狐猫", "狐"), (Runs{"子豚狸", "猫"}));
  // Selected pieces separated by "|": each run is worked on alone.
  EXPECT_EQ(RunsAfter(RenamerSelector_Left(), "abc|de", "2"), (Runs{"ab", "de"}));
  EXPECT_EQ(RunsAfter(RenamerSelector_Right(), "abc|de", "1"), (Runs{"c", "e"}));
  EXPECT_EQ(RunsAfter(RenamerSelector_Match(), "xax|axa", "a"), (Runs{"a", "a", "a"}));
  EXPECT_EQ(RunsAfter(RenamerSelector_Brfore(), "abc|de", ""), (Runs{}));
  // The split leaves "ab" and "c" selected, so what follows the last run is the closing "|".
  EXPECT_EQ(RunsAfter(RenamerSelector_After(), "ab|c|", ""), (Runs{"|"}));
  EXPECT_EQ(RunsAfter(RenamerSelector_Last(), "ab|c|de", ""), (Runs{"de"}));
}

}  // namespace
