#pragma once
// Actions: the elements that edit a term's text. The run-editing actions rewrite every run
// (maximal stretch of selected characters) in place and keep the number of runs; "を取出す" and
// "を半角にする" make the selected text the whole text, "を確定する" selects the whole text again.
// The eight keyword classes live here with their kind. Actions raise no diagnostics and keep no
// state between runs; used by one thread at a time, like the statement that holds them.
#include "renamer/RenamerElement.h"

class RenamerOperand;

class RenamerAction : public RenamerElement {
 public:
  // Clears the diagnostic and edits the operand; nothing without one.
  void RunActionFor(RenamerOperand* operand);

 protected:
  virtual void Request(RenamerOperand& operand, const QString& option) = 0;
};

// "を削除": removes every run's text.
class RenamerAction_Delete : public RenamerAction {
 protected:
  void Request(RenamerOperand& operand, const QString& option) override;
};

// "を確定する": the whole current text becomes one selected run.
class RenamerAction_Fix : public RenamerAction {
 protected:
  void Request(RenamerOperand& operand, const QString& option) override;
};

// "を桁揃えする": every run that is all ASCII digits is written with at least the option's
// count of digits ("3桁"): leading zeros are added, or dropped down to that count. Other runs
// stay as they are.
class RenamerAction_Format : public RenamerAction {
 protected:
  void Request(RenamerOperand& operand, const QString& option) override;
};

// "を取出す": only the selected text remains, as one selected run.
class RenamerAction_Get : public RenamerAction {
 protected:
  void Request(RenamerOperand& operand, const QString& option) override;
};

// "を小文字にする": every run in lower case.
class RenamerAction_Lowercase : public RenamerAction {
 protected:
  void Request(RenamerOperand& operand, const QString& option) override;
};

// "を置換える": every run replaced by the option.
class RenamerAction_Replace : public RenamerAction {
 protected:
  void Request(RenamerOperand& operand, const QString& option) override;
};

// "を半角にする": the same as "を取出す"; it converts no characters.
class RenamerAction_ToSingleByte : public RenamerAction_Get {};

// "を大文字にする": every run in upper case (full mapping: "ß" becomes "SS").
class RenamerAction_Uppercae : public RenamerAction {
 protected:
  void Request(RenamerOperand& operand, const QString& option) override;
};
