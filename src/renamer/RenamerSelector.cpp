/*
 * Narrows or moves the selection of an operand, one class per kind of selector. MakeSelectionOf is
 * the entry: it clears old errors, lets the class's Request mark the mask, then rebuilds the runs
 * once. Each Request can therefore read the runs as they were before it started, even while it is
 * changing the mask. With no runs to start from, the selection stays empty.
 */
#include "renamer/RenamerSelector.h"

#include "renamer/RenamerOperand.h"
#include "renamer/RenamerText.h"

#include <algorithm>

namespace {

const QString kZeroLength = QStringLiteral(
    "長さの指定が0文字と解釈されました。この指定はすべての選択を解除してしまいます。「:」以降の指定に誤りがないか確認してください");

// "の左" and "の右": keeps the first or last N characters of every run, N being the number the
// option starts with once its spaces are gone. Below 1 it is 0, which clears every run: then
// the answer is true, for the selector to report it. No runs, no answer.
bool KeepCharacters(RenamerOperand& operand, const QString& option, bool fromStart) {
  const int64_t n = operand.SelectionCount();
  if (n == 0) return false;
  // Spaces go first, so "1 2" counts as 12; a negative number becomes 0.
  const int64_t count = std::max<int64_t>(RenamerText::LeadingNumber(QString(option).remove(QLatin1Char(' '))), 0);
  for (int64_t k = 0; k < n; ++k) {
    const int64_t length = operand.SelectionLength(k);
    // For a run of 5 and a count of 2, the left form clears positions 2 to 4 and the right form 0
    // to 2. A run no longer than the count stays whole.
    if (count < length) operand.DisselectRange(k, fromStart ? count : 0, length - count);
  }
  return count == 0;
}

// Deselects, inside every run, either the occurrences of the option or everything else.
void MarkOccurrences(RenamerOperand& operand, const QString& option, bool keepOccurrences) {
  const std::u32string needle = RenamerText::ToUcs4(option);
  // An empty option leaves the selection as it is.
  if (needle.empty()) return;
  const int64_t n = operand.SelectionCount();
  for (int64_t k = 0; k < n; ++k) {
    const std::u32string_view run = operand.SelectionUcs4(k);
    int64_t piece = 0;  // start of the stretch before the next occurrence
    // For the run "a.b.c" and the option ".", keeping occurrences clears positions 0, 2 and 4, and
    // the other mode clears 1 and 3. The piece arithmetic needs the hits in ascending order.
    for (size_t at : RenamerText::FindAllIgnoringCase(run, needle)) {
      if (keepOccurrences)
        operand.DisselectRange(k, piece, int64_t(at) - piece);
      else
        operand.DisselectRange(k, int64_t(at), int64_t(needle.size()));
      piece = int64_t(at + needle.size());
    }
    // Clears the rest after the last hit, or the whole run when there was none.
    if (keepOccurrences) operand.DisselectRange(k, piece, int64_t(run.size()) - piece);
  }
}

}  // namespace

void RenamerSelector::MakeSelectionOf(RenamerOperand* operand) {
  ClearErr();
  if (!operand) {
    // Reported as a warning (2), and Request is not called.
    ReportError(2, QStringLiteral("オペランドがありません"));
    return;
  }
  Request(*operand, Options());
  operand->UpdateSelection();
}

void RenamerSelector_After::Request(RenamerOperand& operand, const QString&) {
  const int64_t n = operand.SelectionCount();
  if (n == 0) return;
  // The end of the last run; with runs at 2 and 5 of length 1 in a text of 8, it is 6, and
  // characters 6 and 7 become selected. Text between runs is not included.
  const int64_t end = operand.SelectionOffset(n - 1) + operand.SelectionLength(n - 1);
  operand.SelectAll();
  operand.DisselectRange(0, end);
}

void RenamerSelector_Brfore::Request(RenamerOperand& operand, const QString&) {
  if (operand.SelectionCount() == 0) return;
  const int64_t start = operand.SelectionOffset(0);
  operand.SelectNone();
  // Selects what precedes the first run. A run at the very start gives length 0, which selects
  // nothing.
  operand.SelectRange(0, start);
}

void RenamerSelector_First::Request(RenamerOperand& operand, const QString&) {
  // A single run is already the first one, so there is nothing to clear.
  if (operand.SelectionCount() < 2) return;
  operand.SelectNone();
  operand.SelectRange(0, 0, operand.SelectionLength(0));
}

void RenamerSelector_Last::Request(RenamerOperand& operand, const QString&) {
  const int64_t n = operand.SelectionCount();
  if (n < 2) return;
  // Clears only the mask; the offset and length of the last run are still readable below.
  operand.SelectNone();
  operand.SelectRange(n - 1, 0, operand.SelectionLength(n - 1));
}

void RenamerSelector_Left::Request(RenamerOperand& operand, const QString& option) {
  // A count of 0 has already cleared the runs; this only adds a notice (0), which does not stop
  // the rename.
  if (KeepCharacters(operand, option, true)) ReportError(0, kZeroLength);
}

void RenamerSelector_Right::Request(RenamerOperand& operand, const QString& option) {
  if (KeepCharacters(operand, option, false)) ReportError(0, kZeroLength);
}

void RenamerSelector_Match::Request(RenamerOperand& operand, const QString& option) {
  MarkOccurrences(operand, option, true);
}

void RenamerSelector_UnMatch::Request(RenamerOperand& operand, const QString& option) {
  MarkOccurrences(operand, option, false);
}

void RenamerSelector_Number::Request(RenamerOperand& operand, const QString&) {
  const int64_t n = operand.SelectionCount();
  for (int64_t k = 0; k < n; ++k) {
    const std::u32string_view run = operand.SelectionUcs4(k);
    // Clearing each non-digit splits the run at the rebuild: "a12b3" becomes the two runs "12" and
    // "3", and a run without digits vanishes.
    for (size_t j = 0; j < run.size(); ++j)
      if (!RenamerText::IsAsciiDigit(run[j])) operand.DisselectRange(k, int64_t(j), 1);
  }
}
