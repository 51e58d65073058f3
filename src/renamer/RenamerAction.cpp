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

void RenamerAction_Fix::Request(RenamerOperand& operand, const QString&) { operand.SetSource(operand.Source()); }

void RenamerAction_Format::Request(RenamerOperand& operand, const QString& option) {
  // Padding beyond the operand's length limit would only be cut again.
  const int64_t digits = std::clamp<int64_t>(RenamerText::LeadingNumber(option), 0, RenamerOperand::MaxLength);
  operand.EditEachSelection([digits](const QString& run) {
    std::u32string number = RenamerText::ToUcs4(run);
    const size_t firstKept = std::min(number.find_first_not_of(U'0'), number.empty() ? 0 : number.size() - 1);
    number.erase(0, firstKept);
    if (number.empty() || !std::all_of(number.begin(), number.end(), RenamerText::IsAsciiDigit)) return run;
    return RenamerText::FromUcs4(RenamerText::ZeroPadded(std::move(number), digits));
  });
}
