/*
 * Runs rename scripts through RunOnce and compares the resulting names, covering digit padding,
 * deletion, replacement and case changes on whole texts and on selected parts. A last test calls
 * an action directly, without a script.
 */
#include "renamer/RenamerAction.h"

#include "RenamerTestSupport.h"

#include <gtest/gtest.h>

namespace {

using RenamerTest::RunOnce;

// The fileName is empty where the script starts from a quoted text of its own; name is the
// expected result.
struct ActionCase {
  const char* script;
  const char* fileName;
  const char* name;
};

TEST(RenamerActionTest, ScriptsEndingInActions) {
  // Padding works on each selected number: with 3 digits, 2000 stays, 12 becomes 012, 1 becomes
  // 001 and 0123 loses its spare zero. A selection that isn't all digits, such as 007b, stays as
  // it is.
  const ActionCase cases[] = {
      {"「2000年12月1日0123」[の数字部分][を桁揃えする:3桁]", "", "2000年012月001日123"},
      {"「a7b」[の数字部分][を桁揃えする:3桁]", "", "a007b"},
      {"「a0007b」[の数字部分][を桁揃えする:2桁]", "", "a07b"},
      {"「No007」[の数字部分][を桁揃えする]", "", "No7"},
      {"「000」[を桁揃えする]", "", "0"},
      {"「000」[を桁揃えする: 2桁]", "", "00"},
      {"「abc」[を桁揃えする:3桁]", "", "abc"},
      {"「007b」[を桁揃えする:1桁]", "", "007b"},
      {"「-07」[を桁揃えする:3桁]", "", "-07"},
      {"「12345678901234567890123」[を桁揃えする:3桁]", "", "12345678901234567890123"},
      {"「42」[を桁揃えする:15桁]", "", "000000000000042"},
      {"「１２」[を桁揃えする:3桁]", "", "１２"},
      {"「a1b2」[の数字部分][を削除][を置換える:#]", "", "a#b#"},
      {"「x1y2」[の指定文字列以外:1][を取出す][を大文字にする]", "", "XY2"},
      {"「a1b2」[の数字部分][を半角にする]", "", "12"},
      {"「ａｂ」[を半角にする]", "", "ａｂ"},
      {"「a1b2」[の数字部分][を確定する][を置換える:x]", "", "x"},
      {"[ファイル名][の指定文字列以外:.][の最後の要素][を小文字にする]", "Photo.JPG", "Photo.jpg"},
      {"[ファイル名][の左:1文字][を大文字にする]", "photo.jpg", "Photo.jpg"},
      {"[ファイル名][の指定文字列:犬][を置換える:猫]", "犬と犬.jpg", "猫と猫.jpg"},
      {"[ファイル名][の数字部分][の前][を削除]", "IMG_0042.jpg", "0042.jpg"},
      {"[ファイル名][の数字部分][の前][を削除]", "photo.jpg", "photo.jpg"},
      {"[ファイル名][を置換える]", "photo.jpg", ""},
      {"「straße」[を大文字にする]", "", "STRASSE"},
      {"「ÀB」[を小文字にする]", "", "àb"},
      {"「aßc」[の指定文字列:ß][を大文字にする][の右:1文字][を置換える:_]", "", "aSS_"},
      {"「aßcß」[の指定文字列:ß][を大文字にする][を置換える:_]", "", "a_c_"},
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.script);
    const auto outcome = RunOnce(QString::fromUtf8(c.script), QString::fromUtf8(c.fileName));
    EXPECT_EQ(outcome.name, QString::fromUtf8(c.name));
    // A part that isn't found is no error: photo.jpg has no digits and just keeps its name.
    EXPECT_TRUE(outcome.errs.empty());
  }
}

// A null operand must be accepted and leave no error behind.
TEST(RenamerActionTest, WithoutAnOperandNothingHappens) {
  RenamerAction_Delete action;
  action.RunActionFor(nullptr);
  EXPECT_FALSE(action.GetLastError().has_value());
}

}  // namespace
