/*
 * Edits a script operand: RunActionFor drops the previous diagnostic and hands the option text to
 * the subclass's Request, which either maps a function over the operand's selected runs or gives
 * it a new source text.
 */
#include "renamer/RenamerAction.h"

#include "renamer/RenamerOperand.h"
#include "renamer/RenamerText.h"

#include <algorithm>

void RenamerAction::RunActionFor(RenamerOperand* operand) {
  ClearErr();
  if (operand) Request(*operand, Options());
}

void RenamerAction_Delete::Request(RenamerOperand& operand, const QString&) {
  operand.EditEachSelection([](const QString&) { return QString(); });
}

void RenamerAction_Replace::Request(RenamerOperand& operand, const QString& option) {
  operand.EditEachSelection([&option](const QString&) { return option; });
}

void RenamerAction_Lowercase::Request(RenamerOperand& operand, const QString&) {
  operand.EditEachSelection([](const QString& run) { return run.toLower(); });
}

void RenamerAction_Uppercae::Request(RenamerOperand& operand, const QString&) {
  operand.EditEachSelection([](const QString& run) { return run.toUpper(); });
}

void RenamerAction_Get::Request(RenamerOperand& operand, const QString&) { operand.SetSource(operand.ToString()); }

// The text stays the same; the call is made because SetSource selects the whole of it again.
void RenamerAction_Fix::Request(RenamerOperand& operand, const QString&) { operand.SetSource(operand.Source()); }

void RenamerAction_Format::Request(RenamerOperand& operand, const QString& option) {
  // Padding beyond the operand's length limit would only be cut again.
  const int64_t digits = std::clamp<int64_t>(RenamerText::LeadingNumber(option), 0, RenamerOperand::MaxLength);
  operand.EditEachSelection([digits](const QString& run) {
    // Leading zeros go, but the last character stays: "007" is 7, "000" is 0.
    qsizetype zeros = 0;
    while (zeros + 1 < run.size() && run.at(zeros) == QLatin1Char('0')) ++zeros;
    const QString number = run.mid(zeros);
    // all_of holds for an empty run, which would otherwise be padded out to zeros.
    const bool isNumber = !number.isEmpty() && std::all_of(number.begin(), number.end(), [](QChar c) {
      return RenamerText::IsAsciiDigit(c.unicode());
    });
    // rightJustified pads but does not cut: with 3 digits "0007" becomes "007" and "12345" stays.
    // A mixed run such as "00a" keeps its zeros, because run is returned.
    return isNumber ? number.rightJustified(qsizetype(digits), QLatin1Char('0')) : run;
  });
}
