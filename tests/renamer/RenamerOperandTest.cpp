/*
 * Checks the operand that script elements work on: a text, a mask with one flag per code point,
 * and a list of selected runs derived from that mask. Selecting or deselecting ranges changes only
 * the mask, and UpdateSelection then rebuilds the runs, so the tests call it before they read
 * runs. Assigning or editing runs goes the other way and changes text, run offsets and mask in one
 * step. The last test turns to the elements and the diagnostic they keep from their latest call.
 */
#include "renamer/RenamerOperand.h"

#include "renamer/RenamerElement.h"
#include "renamer/RenamerSelector.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using Runs = std::vector<std::pair<QString, int64_t>>;
using Mask = std::vector<uint8_t>;

// Reads the runs as they stand and does not update them, so it also shows runs that lag behind the
// mask.
Runs RunsOf(const RenamerOperand& operand) {
  Runs runs;
  for (int64_t k = 0; k < operand.SelectionCount(); ++k)
    runs.emplace_back(operand.Selection(k), operand.SelectionOffset(k));
  return runs;
}

// "abc" with the runs a at 0 and c at 2.
RenamerOperand AWithC() {
  RenamerOperand operand(QStringLiteral("abc"));
  // Start 1 and length 1 clear only the flag of b, giving the mask 1, 0, 1.
  operand.DisselectRange(1, 1);
  operand.UpdateSelection();
  return operand;
}

TEST(RenamerOperandTest, NewTextIsOneSelectedRun) {
  const RenamerOperand operand(QStringLiteral("abc"));
  EXPECT_EQ(RunsOf(operand), (Runs{{"abc", 0}}));
  EXPECT_EQ(operand.ToString(), "abc");
  EXPECT_EQ(operand.SelectionMask(), (Mask{1, 1, 1}));
}

TEST(RenamerOperandTest, EmptyTextHasNoMaskAndNoRuns) {
  RenamerOperand operand(QStringLiteral("abc"));
  operand.DisselectRange(1, 1);
  operand.UpdateSelection();
  // Replacing the text must drop the two old runs without a call to UpdateSelection.
  operand.SetSource(QString());
  EXPECT_EQ(operand.SelectionCount(), 0);
  // For an empty text the mask is absent, which is not the same as a mask of length 0.
  EXPECT_FALSE(operand.SelectionMask().has_value());
  EXPECT_EQ(operand.ToString(), "");
  EXPECT_EQ(operand.Selection(0), "");
  // With no characters to flag, selecting all must not produce a run of empty text.
  operand.SelectAll();
  operand.UpdateSelection();
  EXPECT_EQ(operand.SelectionCount(), 0);
}

TEST(RenamerOperandTest, RunsComeFromTheMaskOnlyOnUpdate) {
  EXPECT_EQ(RunsOf(AWithC()), (Runs{{"a", 0}, {"c", 2}}));

  RenamerOperand operand(QStringLiteral("abcdef"));
  operand.SelectNone();
  // Covers positions -3 to 1, of which 0 and 1 exist, so a and b are flagged.
  operand.SelectRange(-3, 5);
  EXPECT_EQ(operand.SelectionMask(), (Mask{1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(RunsOf(operand), (Runs{{"abcdef", 0}}));  // not rebuilt yet
  operand.UpdateSelection();
  EXPECT_EQ(RunsOf(operand), (Runs{{"ab", 0}}));
}

TEST(RenamerOperandTest, RangesAreClippedAndRunRelative) {
  RenamerOperand operand(QStringLiteral("abcdef"));
  // Clipped to positions 4 and 5, this clears e and f; it is the only one of the four calls with
  // an effect.
  operand.DisselectRange(4, 1000);
  operand.DisselectRange(INT64_MIN, 1);
  // Start plus length does not fit into 64 bits, so the end must not be computed by a plain
  // addition.
  operand.DisselectRange(INT64_MAX, INT64_MAX);
  operand.DisselectRange(0, -5);
  operand.UpdateSelection();
  EXPECT_EQ(RunsOf(operand), (Runs{{"abcd", 0}}));

  operand = AWithC();
  // Clears the flags but leaves the run list alone, so run 1 still starts at 2 for the calls
  // below.
  operand.SelectNone();
  operand.SelectRange(1, 0, 100);  // from run 1's offset (2) on
  operand.SelectRange(7, 0, 1);    // a run out of range counts from 0
  // Offset 2 plus the largest start would overflow; the call must miss the text and leave c
  // selected.
  operand.DisselectRange(1, INT64_MAX, 1);
  operand.UpdateSelection();
  EXPECT_EQ(RunsOf(operand), (Runs{{"a", 0}, {"c", 2}}));
  EXPECT_EQ(operand.SelectionOffset(-1), 0);
  EXPECT_EQ(operand.SelectionOffset(2), 0);
}

TEST(RenamerOperandTest, AssigningARunKeepsTextRunsAndMaskTogether) {
  RenamerOperand longer = AWithC();
  // One character becomes two, so run 1 moves from 2 to 3 and the mask gains a flag.
  longer.SetSelection(0, QStringLiteral("XY"));
  EXPECT_EQ(longer.Source(), "XYbc");
  EXPECT_EQ(RunsOf(longer), (Runs{{"XY", 0}, {"c", 3}}));
  EXPECT_EQ(longer.SelectionMask(), (Mask{1, 1, 0, 1}));

  RenamerOperand emptied = AWithC();
  // The emptied run stays in the list at offset 2, the end of "ab", so run numbers do not shift
  // while a caller walks through them.
  emptied.SetSelection(1, QString());
  EXPECT_EQ(emptied.Source(), "ab");
  EXPECT_EQ(RunsOf(emptied), (Runs{{"a", 0}, {"", 2}}));
  EXPECT_EQ(emptied.SelectionMask(), (Mask{1, 0}));

  RenamerOperand outOfRange = AWithC();
  outOfRange.SetSelection(5, QStringLiteral("zz"));
  outOfRange.SetSelection(-1, QStringLiteral("zz"));
  EXPECT_EQ(outOfRange.Source(), "abc");
  EXPECT_EQ(RunsOf(outOfRange), (Runs{{"a", 0}, {"c", 2}}));
}

TEST(RenamerOperandTest, EditingEveryRunEqualsAssigningEachInTurn) {
  RenamerOperand oneByOne(QStringLiteral("a1bb22c333"));
  // Selects 1 at 1, 22 at 4 and 333 at 7.
  RenamerSelector_Number().MakeSelectionOf(&oneByOne);
  RenamerOperand together = oneByOne;
  // Covers growing and vanishing runs: 1 becomes 11, 22 becomes empty and 333 becomes 333333.
  const auto edit = [](const QString& run) { return run.size() == 2 ? QString() : run + run; };
  for (int64_t k = 0; k < oneByOne.SelectionCount(); ++k) oneByOne.SetSelection(k, edit(oneByOne.Selection(k)));
  together.EditEachSelection(edit);
  EXPECT_EQ(together.Source(), "a11bbc333333");
  EXPECT_EQ(together.Source(), oneByOne.Source());
  EXPECT_EQ(RunsOf(together), RunsOf(oneByOne));
  EXPECT_EQ(together.SelectionMask(), oneByOne.SelectionMask());
}

TEST(RenamerOperandTest, PositionsCountCodePoints) {
  RenamerOperand operand(QStringLiteral("😀a😀b"));
  // Four code points, although the text takes six UTF-16 units.
  EXPECT_EQ(operand.SelectionLength(0), 4);
  operand.DisselectRange(1, 1);
  operand.UpdateSelection();
  EXPECT_EQ(RunsOf(operand), (Runs{{"😀", 0}, {"😀b", 2}}));
  // One code point replaces another, so the second run stays at 2 even though the QString gets one
  // unit shorter.
  operand.SetSelection(0, QStringLiteral("x"));
  EXPECT_EQ(operand.Source(), "xa😀b");
  EXPECT_EQ(RunsOf(operand), (Runs{{"x", 0}, {"😀b", 2}}));
}

TEST(RenamerOperandTest, TextStopsAtTheLengthLimit) {
  RenamerOperand cut(QString(RenamerOperand::MaxLength + 10, QLatin1Char('a')));
  EXPECT_EQ(cut.Source().size(), RenamerOperand::MaxLength);

  RenamerOperand operand(QString(RenamerOperand::MaxLength - 2, QLatin1Char('a')));
  operand.SelectNone();
  operand.SelectRange(0, 1);
  operand.SelectRange(5, 1);
  operand.UpdateSelection();
  // Each run would grow by 4, but only 2 characters are free. The first run takes both and becomes
  // bbb, the second can only swap its one character for b, and its offset moves from 5 to 7.
  operand.EditEachSelection([](const QString&) { return QStringLiteral("bbbbb"); });
  EXPECT_EQ(operand.Source().size(), RenamerOperand::MaxLength);
  EXPECT_EQ(operand.Source().left(9), "bbbaaaaba");
  EXPECT_EQ(RunsOf(operand), (Runs{{"bbb", 0}, {"b", 7}}));
  EXPECT_EQ(operand.SelectionMask()->size(), size_t(RenamerOperand::MaxLength));
}

// A test element that raises a diagnostic when told to.
class Noisy : public RenamerSelector {
 public:
  bool noisy = true;

 protected:
  void Request(RenamerOperand&, const QString&) override {
    if (noisy) ReportError(1, QStringLiteral("x"));
  }
};

TEST(RenamerOperandTest, AnElementKeepsOnlyItsLatestDiagnostic) {
  Noisy element;
  RenamerOperand operand(QStringLiteral("a"));
  element.MakeSelectionOf(&operand);
  ASSERT_TRUE(element.GetLastError().has_value());
  EXPECT_EQ(*element.GetLastError(), RenamerError(1, 0, QStringLiteral("x")));
  element.noisy = false;
  element.MakeSelectionOf(&operand);
  EXPECT_FALSE(element.GetLastError().has_value());
  // Request takes a reference, so a null operand has to be caught before it; the element then
  // reports an error of its own.
  element.MakeSelectionOf(nullptr);
  EXPECT_EQ(*element.GetLastError(), RenamerError(2, 0, QStringLiteral("オペランドがありません")));
}

}  // namespace
