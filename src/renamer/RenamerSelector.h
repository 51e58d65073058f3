#pragma once
// Selectors: the elements that change which characters of a term's text are selected, so that
// the following actions edit only those, or the term contributes only them. Most work on each
// run (maximal stretch of selected characters) on its own. The nine keyword classes live here
// with their kind; each Request reads the runs as they were before the selector and changes the
// mask only; MakeSelectionOf rebuilds the runs once, afterwards. No state between runs but the
// diagnostic.
#include "renamer/RenamerElement.h"

class RenamerOperand;

class RenamerSelector : public RenamerElement {
 public:
  // Clears the diagnostic, selects, and rebuilds the operand's runs. Without an operand it
  // raises the warning "オペランドがありません" and does nothing else.
  void MakeSelectionOf(RenamerOperand* operand);

 protected:
  virtual void Request(RenamerOperand& operand, const QString& option) = 0;
};

// "の後": everything after the last run.
class RenamerSelector_After : public RenamerSelector {
 protected:
  void Request(RenamerOperand& operand, const QString& option) override;
};

// "の前": everything before the first run.
class RenamerSelector_Brfore : public RenamerSelector {
 protected:
  void Request(RenamerOperand& operand, const QString& option) override;
};

// "の最初の要素": the first run only (a single run stays).
class RenamerSelector_First : public RenamerSelector {
 protected:
  void Request(RenamerOperand& operand, const QString& option) override;
};

// "の最後の要素": the last run only (a single run stays).
class RenamerSelector_Last : public RenamerSelector {
 protected:
  void Request(RenamerOperand& operand, const QString& option) override;
};

// "の左": the first N characters of every run, N read from the option ("3文字").
class RenamerSelector_Left : public RenamerSelector {
 protected:
  void Request(RenamerOperand& operand, const QString& option) override;
};

// "の指定文字列": the occurrences of the option (letter case ignored) inside the runs.
class RenamerSelector_Match : public RenamerSelector {
 protected:
  void Request(RenamerOperand& operand, const QString& option) override;
};

// "の数字部分": the ASCII digits inside the runs; each group of digits becomes a run.
class RenamerSelector_Number : public RenamerSelector {
 protected:
  void Request(RenamerOperand& operand, const QString& option) override;
};

// "の右": the last N characters of every run.
class RenamerSelector_Right : public RenamerSelector {
 protected:
  void Request(RenamerOperand& operand, const QString& option) override;
};

// "の指定文字列以外": the runs without the occurrences of the option (letter case ignored).
class RenamerSelector_UnMatch : public RenamerSelector {
 protected:
  void Request(RenamerOperand& operand, const QString& option) override;
};
