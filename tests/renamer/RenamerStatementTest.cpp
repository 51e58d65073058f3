/*
 * Checks how a script is compiled into a list of elements and how that list is run. Elements are
 * sources, selectors and actions; where two neighbours need a step between them, an implicit one
 * is inserted, and a run adds what is needed to finish the name. The tests turn the list into
 * readable labels and compare it along with the resulting name. Compile errors are read from the
 * statement itself, while errors of a run go to the reporter passed to Execute.
 */
#include "renamer/RenamerStatement.h"

#include "RenamerTestSupport.h"
#include "renamer/RenamerAction.h"
#include "renamer/RenamerSelector.h"
#include "renamer/RenamerSource.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

using RenamerTest::FakeFile;
using RenamerTest::RunOnce;

// Expected with type 3, at the position of the first character outside any brackets.
const QString kOutside = QStringLiteral("コンテキストがありません：「 」または [ ]で囲われていない文字列があります。");

// Explicit elements by keyword, the implicit ones in parentheses.
QString Label(const RenamerElement& e) {
  // typeid on a reference to a polymorphic object gives its exact dynamic type, so a class derived
  // from a listed one would not match. A type without a label here returns its raw type name,
  // which then shows up in the failed comparison. An explicit text element with no content gets
  // the same label as an implicit empty text.
  const std::type_info& t = typeid(e);
  if (t == typeid(RenamerAction_Get)) return "(Get)";
  if (t == typeid(RenamerAction_Fix)) return "(Fix)";
  if (t == typeid(RenamerSource_Text)) return e.Options().isEmpty() ? "(empty text)" : "文字列";
  if (t == typeid(RenamerSource_Name)) return "ファイル名";
  if (t == typeid(RenamerSource_Extension)) return "拡張子";
  if (t == typeid(RenamerSelector_Number)) return "の数字部分";
  if (t == typeid(RenamerSelector_Left)) return "の左";
  if (t == typeid(RenamerSelector_Brfore)) return "の前";
  if (t == typeid(RenamerAction_Uppercae)) return "を大文字にする";
  if (t == typeid(RenamerAction_Delete)) return "を削除";
  return QString::fromLatin1(t.name());
}

QStringList Labels(const RenamerStatement& statement) {
  QStringList labels;
  for (const auto& e : statement.Elems()) labels << Label(*e);
  return labels;
}

// The element list is the one found after a run, so it includes what the run itself appended.
struct WorkedExample {
  const char* script;
  QStringList elementsRun;
  const char* name;
};

// The closing elements follow the same pairing rule as the others. After a lone source the final
// Get is an action, and source plus action asks for a Get in between, hence two. After a selector
// one is enough, and after an action none is added. Order matters too: taking three characters and
// then uppercasing changes only those three, whereas uppercasing first needs a Fix, so that the
// next selector works on the finished text.
TEST(RenamerStatementTest, WorkedExamplesForAbc123) {
  const WorkedExample cases[] = {
      {"[ファイル名]", {"ファイル名", "(Get)", "(Get)"}, "abc123.txt"},
      {"[文字列:photo][ファイル名]", {"文字列", "(Get)", "ファイル名", "(Get)", "(Get)"}, "photoabc123.txt"},
      {"[ファイル名][の数字部分]", {"ファイル名", "の数字部分", "(Get)"}, "123"},
      {"[ファイル名][の左:3文字][を大文字にする]", {"ファイル名", "の左", "を大文字にする"}, "ABC123.txt"},
      {"[ファイル名][を大文字にする][の左:1文字]",
       {"ファイル名", "(Get)", "を大文字にする", "(Fix)", "の左", "(Get)"},
       "A"},
      {"[ファイル名][の数字部分][の前][を削除]", {"ファイル名", "の数字部分", "の前", "を削除"}, "123.txt"},
      {"[の左:3文字]", {"(empty text)", "の左", "(Get)"}, ""},
  };
  const FakeFile file;
  for (const WorkedExample& c : cases) {
    SCOPED_TRACE(c.script);
    RenamerStatement statement(QString::fromUtf8(c.script));
    EXPECT_FALSE(statement.CompileErr().has_value());
    // Execute must come before the labels are compared, because it extends the element list.
    EXPECT_EQ(statement.Execute(&file, nullptr), QString::fromUtf8(c.name));
    EXPECT_EQ(Labels(statement), c.elementsRun);
  }
}

// The elements are those present after compiling alone, without any that a run would append.
struct CompileCase {
  const char* script;
  std::optional<RenamerError> err;
  QStringList elements;
};

// Type 3 errors discard the whole list, while an unknown element is only skipped and the rest is
// kept. With several unknown elements the last one is reported: "[xyz][abc]" gives position 5.
// Positions count characters, not UTF-16 units: "[ファイル名]" takes 7 and "「😀」" 3, so the bracket
// after them is at 10. For an unclosed group the position is the end of the script. Keywords must
// match exactly, including blanks, and a full-width colon doesn't start an option.
TEST(RenamerStatementTest, CompileDiagnostics) {
  // The unknown element's text and where its opening bracket is.
  const auto unknown = [](const char* text, int64_t at) {
    return RenamerError(2, at, QStringLiteral("不明な要素です : ") + QString::fromUtf8(text));
  };
  const CompileCase cases[] = {
      {"", std::nullopt, {}},
      {"[ファイル名] [拡張子]", RenamerError(3, 7, kOutside), {}},
      {"x[ファイル名]", RenamerError(3, 0, kOutside), {}},
      {"[ファイル名]]", RenamerError(3, 7, kOutside), {}},
      {"[ファイル名]」", RenamerError(3, 7, kOutside), {}},
      {"[ファイル名]\n", RenamerError(3, 7, kOutside), {}},
      {"［ファイル名］", RenamerError(3, 0, kOutside), {}},
      {"[ファイル名", RenamerError(3, 6, QStringLiteral("]がありません")), {}},
      {"「abc", RenamerError(3, 4, QStringLiteral("」がありません")), {}},
      {"「😀", RenamerError(3, 2, QStringLiteral("」がありません")), {}},
      {"😀[", RenamerError(3, 0, kOutside), {}},
      {"[]", unknown("", 0), {}},
      {"[xyz][ファイル名]", unknown("xyz", 0), {"ファイル名"}},
      {"[xyz][abc]", unknown("abc", 5), {}},
      {"[ ファイル名]", unknown(" ファイル名", 0), {}},
      {"[ファイル名：x]", unknown("ファイル名：x", 0), {}},
      {"[ファイル名:x]", std::nullopt, {"ファイル名"}},
      {"[ファイル]", unknown("ファイル", 0), {}},
      {"[ファイル名前]", unknown("ファイル名前", 0), {}},
      {"[ファイル名]「😀」[明:x]", unknown("明:x", 10), {"ファイル名", "(Get)", "文字列"}},
      {"「a」[ファイル名][の左:2]「-」[明:x][拡張子]", unknown("明:x", 19),
       {"文字列", "(Get)", "ファイル名", "の左", "(Get)", "文字列", "(Get)", "拡張子"}},
      {"[拡張子:a:b]", std::nullopt, {"拡張子"}},
  };
  for (const CompileCase& c : cases) {
    SCOPED_TRACE(c.script);
    const RenamerStatement statement(QString::fromUtf8(c.script));
    EXPECT_EQ(statement.CompileErr(), c.err);
    EXPECT_EQ(Labels(statement), c.elements);
  }
}

// Inside a group the other kind of bracket is plain text. Only the first colon separates keyword
// and option, so "[文字列:a:b]" has the option "a:b", and blanks in an option are kept.
TEST(RenamerStatementTest, GroupContentIsTakenVerbatim) {
  const RenamerStatement literal(QStringLiteral("「a]b」"));
  ASSERT_EQ(literal.Elems().size(), 1u);
  EXPECT_EQ(Label(*literal.Elems()[0]), "文字列");
  EXPECT_EQ(literal.Elems()[0]->Options(), "a]b");

  const RenamerStatement colons(QStringLiteral("[文字列:a:b][の指定文字列: x ]"));
  ASSERT_EQ(colons.Elems().size(), 2u);
  EXPECT_EQ(colons.Elems()[0]->Options(), "a:b");
  EXPECT_EQ(colons.Elems()[1]->Options(), " x ");

  // These cases also run the script. They show that empty text in any spelling is valid, and that
  // an option on the file name is accepted without effect or diagnostic.
  const struct {
    const char* script;
    const char* name;
  } runs[] = {
      {"「」", ""},
      {"[文字列]", ""},
      {"[文字列:]", ""},
      {"「[x」", "[x"},
      {"[文字列:「y」]", "「y」"},
      {"「a」「b」[文字列:c]", "abc"},
      {"[ファイル名:ignored]", "abc123.txt"},
  };
  for (const auto& c : runs) {
    SCOPED_TRACE(c.script);
    const auto outcome = RunOnce(QString::fromUtf8(c.script));
    EXPECT_EQ(outcome.name, QString::fromUtf8(c.name));
    EXPECT_TRUE(outcome.errs.empty());
  }
}

// One trailing blank is enough to discard the file name element as well. Execute then returns an
// empty name and does not pass the compile error on, so a caller has to ask CompileErr for it.
TEST(RenamerStatementTest, ACompileErrorOfType3LeavesNothingToRun) {
  RenamerStatement statement(QStringLiteral("[ファイル名] "));
  const FakeFile file;
  RenamerTest::Reporter reporter;
  EXPECT_EQ(statement.Execute(&file, &reporter), "");
  EXPECT_TRUE(statement.Elems().empty());
  EXPECT_TRUE(reporter.errs.empty());
}

// The first run appends the closing elements for good, growing the list from three to five. The
// second must recognise that they are there, or the list would grow with every file renamed.
TEST(RenamerStatementTest, RunningAgainGivesTheSameNameAndAddsNothing) {
  const FakeFile file;
  RenamerStatement statement(QStringLiteral("[文字列:x][ファイル名]"));
  EXPECT_EQ(Labels(statement), (QStringList{"文字列", "(Get)", "ファイル名"}));
  EXPECT_EQ(statement.Execute(&file, nullptr), "xabc123.txt");
  EXPECT_EQ(Labels(statement), (QStringList{"文字列", "(Get)", "ファイル名", "(Get)", "(Get)"}));
  EXPECT_EQ(statement.Execute(&file, nullptr), "xabc123.txt");
  EXPECT_EQ(statement.Elems().size(), 5u);

  // A script that ends in an action is already complete, so even the first run adds nothing.
  RenamerStatement endsInAction(QStringLiteral("[ファイル名][を大文字にする]"));
  EXPECT_EQ(endsInAction.Execute(&file, nullptr), "ABC123.TXT");
  EXPECT_EQ(endsInAction.Execute(&file, nullptr), "ABC123.TXT");
  EXPECT_EQ(Labels(endsInAction), (QStringList{"ファイル名", "(Get)", "を大文字にする"}));
}

// Walks through the pairs of neighbouring kinds one Append at a time; each comment names the
// previous kind, the new kind and what goes between them.
TEST(RenamerStatementTest, AppendAddsTheImplicitElementTheKindsAskFor) {
  RenamerStatement statement;
  statement.Append(std::make_shared<RenamerSelector_Number>());  // none, selector: empty text
  statement.Append(std::make_shared<RenamerSelector_Left>());    // selector, selector: nothing
  statement.Append(std::make_shared<RenamerAction_Delete>());    // selector, action: nothing
  statement.Append(std::make_shared<RenamerSelector_Brfore>());  // action, selector: Fix
  statement.Append(std::make_shared<RenamerSource_Name>());      // selector, source: Get
  statement.Append(std::make_shared<RenamerAction_Delete>());    // source, action: Get
  statement.Append(std::make_shared<RenamerSource_Extension>()); // action, source: Fix
  statement.Append(std::make_shared<RenamerSource_Name>());      // source, source: Get
  statement.Append(std::make_shared<RenamerSelector_Left>());    // source, selector: nothing
  // The last selector has no Get behind it, since Append only looks backwards and closing the list
  // is left to Execute.
  EXPECT_EQ(Labels(statement),
            (QStringList{"(empty text)", "の数字部分", "の左", "を削除", "(Fix)", "の前", "(Get)", "ファイル名",
                         "(Get)", "を削除", "(Fix)", "拡張子", "(Get)", "ファイル名", "の左"}));
  EXPECT_EQ(typeid(*statement.LastElem()), typeid(RenamerSelector_Left));
  EXPECT_FALSE(statement.CompileErr().has_value());

  // A statement with no elements stays empty when run; no closing elements are added to it.
  RenamerStatement empty;
  EXPECT_EQ(empty.Execute(nullptr, nullptr), "");
  EXPECT_TRUE(empty.Elems().empty());
}

// Each part of the script has a bad option. The size falls back to "2KB", the zero-length
// selection removes the file name, and the date uses its default form, which together give
// "2KB21年01月05日".
TEST(RenamerStatementTest, DiagnosticsOfARunGoToTheReporterInElementOrder) {
  const FakeFile file(QStringLiteral("abc"), 1536);
  RenamerStatement statement(QStringLiteral("[ファイルサイズ:PB][ファイル名][の左:x][作成日:abc]"));
  RenamerTest::Reporter reporter;
  EXPECT_EQ(statement.Execute(&file, &reporter), "2KB21年01月05日");
  ASSERT_EQ(reporter.errs.size(), 3u);
  EXPECT_EQ(reporter.errs[0].Type(), 1);
  EXPECT_TRUE(reporter.errs[0].Msg().startsWith(QStringLiteral("オプション「PB」")));
  EXPECT_EQ(reporter.errs[1].Type(), 0);
  EXPECT_EQ(reporter.errs[2].Type(), 1);
  // Errors of a run carry position 0, unlike compile errors, which point into the script.
  for (const RenamerError& err : reporter.errs) EXPECT_EQ(err.Position(), 0);

  // Without a reporter nothing is handed over, and the next run reports afresh.
  EXPECT_EQ(statement.Execute(&file, nullptr), "2KB21年01月05日");
  RenamerTest::Reporter again;
  // Matching the first report exactly shows that errors neither pile up from earlier runs nor get
  // lost after a run without a reporter.
  statement.Execute(&file, &again);
  EXPECT_EQ(again.errs, reporter.errs);
}

}  // namespace
