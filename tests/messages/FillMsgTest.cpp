/*
 * Runs MC::FillMsg over a table of templates, arguments and expected texts, then checks its
 * variadic form on its own. Each row becomes one test that compares the whole result. The rows pin
 * the rules: a numbered placeholder takes the argument at that position, or stays as written when
 * there is none; unnumbered ones vanish when no arguments are given; inserted text is not scanned
 * again.
 */
#include <gtest/gtest.h>

#include "messages/MC.h"

namespace {

struct FillCase {
  const char* what;
  QString tmpl;
  QStringList args;
  QString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FillCase. Without it a failure would print the raw bytes of the struct instead of the row's
// name.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.what; }

class FillMsgTable : public testing::TestWithParam<FillCase> {};

TEST_P(FillMsgTable, FillsInOneLiteralPass) {
  const FillCase& c = GetParam();
  const QString before = c.tmpl;
  EXPECT_EQ(MC::FillMsg(c.tmpl, c.args), c.expected);
  EXPECT_EQ(c.tmpl, before);  // the template is left unchanged
}

// Both texts are fetched while this file's globals are set up, before a test body runs, so a
// translator installed by a test cannot change them.
const QString kSort = MC::Msg_ObjectSort_ExpectedKeyTypeIsNotMatchForParamType();
const QString kTypeMismatch = MC::Msg_FileName_TypeMissMatchUnknownImg();

// No name generator is given, so the tests are numbered by row, and a row put in the middle
// renumbers those after it. A label ends at the first ">": in "<1:a<2:b>c>" the part "<1:a<2:b>"
// becomes X, "c>" is left over and Y goes unused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillMsgTable,
    testing::Values(
        FillCase{"action name", MC::Msg_Fail(), {"ファイルの展開"}, "ファイルの展開に失敗しました"},
        FillCase{"no placeholders", "そのまま", {"x"}, "そのまま"},
        FillCase{"no args: numbered stay, unnumbered go", "<1:a>と<2:b><:x>!", {}, "<1:a>と<2:b>!"},
        FillCase{"unnumbered without args", "<:x>", {}, ""},
        FillCase{"one arg keeps the second placeholder", kSort, {"3"},
                 "不正なキータイプ：3に対する<2:param type>です"},
        FillCase{"both args", kSort, {"3", "8"}, "不正なキータイプ：3に対する8です"},
        FillCase{"a number standing twice", kTypeMismatch, {"PNGf", "JPEG"},
                 "このファイルの拡張子を変更しても、画像を「PNGf」形式に変更する事はできません。"
                 "画像形式の変更には「ファイル」メニューの「保存/変換」を使用します。\r"
                 "ファイルの正しい形式が元々「JPEG」ではなく「PNGf」であると分かっている場合以外"
                 "この変更を行うべきではありません。"},
        FillCase{"empty second arg", "「<1:a>」「<2:b>」", {"PNGf", ""}, "「PNGf」「」"},
        FillCase{"ten only from the tenth arg", "<10:x>|<1:y>", {"a", "b", "c", "d", "e", "f", "g", "h", "i"},
                 "<10:x>|a"},
        FillCase{"tenth arg", "<10:x>|<1:y>", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "J"},
                 "J|a"},
        FillCase{"leading zero stays", "<01:x>", {"a"}, "<01:x>"},
        FillCase{"zero stays", "<0:x>", {"a"}, "<0:x>"},
        FillCase{"sign stays", "<+1:x><-1:x>", {"a"}, "<+1:x><-1:x>"},
        FillCase{"no closing bracket", "<1:abc", {"a"}, "<1:abc"},
        FillCase{"no colon", "<1>", {"a"}, "<1>"},
        FillCase{"beyond 64 bits", "<99999999999999999999:x>", {"a"}, "<99999999999999999999:x>"},
        FillCase{"label ends at the first >", "<1:a>b>", {"X"}, "Xb>"},
        FillCase{"label holds <", "<1:a<2:b>c>", {"X", "Y"}, "Xc>"},
        FillCase{"empty label", "[<1:>]", {"X"}, "[X]"},
        FillCase{"empty arg removes its placeholder", "a<1:x>b", {""}, "ab"},
        FillCase{"arg holding placeholders stays verbatim", "<1:a>/<2:b>", {"<2:x><:y>", "B"},
                 "<2:x><:y>/B"},
        FillCase{"arg holding replacement syntax", "<1:a><1:a><1:a>", {"$1\\1$&"},
                 "$1\\1$&$1\\1$&$1\\1$&"},
        FillCase{"destination name holding <2:...>", MC::Msg_FileAction_ReplaceErr(),
                 {"dir<2:z>", "f.jpg"}, "dir<2:z>にはf.jpgという名前の項目が既にあります。"},
        FillCase{"surplus args ignored", "<1:a>", {"A", "B", "C"}, "A"},
        FillCase{"non-ASCII digits are no number", "<１:a>", {"A"}, "<１:a>"},
        FillCase{"line breaks untouched", MC::Msg_CopyMove_CollisionWarn(), {"ファイル", "a.png"},
                 "ファイル「a.png」は移動/コピー先に既に存在します。\n処理を選択して下さい。"}));

// Arguments may mix QString and plain literals. With no arguments the numbered placeholder stays,
// as in the table.
TEST(FillMsg, VariadicFormMatchesTheListForm) {
  EXPECT_EQ(MC::FillMsg(MC::Msg_Doing_r(), MC::Act_ApplyFilter()),
            MC::Act_ApplyFilter() + QStringLiteral("を実行中..."));
  EXPECT_EQ(MC::FillMsg(MC::Msg_ViewerOFI_ItemUnExchangableDet_q(), QStringLiteral("3"), "PNGf"),
            QStringLiteral("選択されたファイルの3項目はPNGf形式に変換する事ができません。\r続けますか？"));
  EXPECT_EQ(MC::FillMsg(MC::NSec()), QStringLiteral("<1:num>秒"));
}

}  // namespace
