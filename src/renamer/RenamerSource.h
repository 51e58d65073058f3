#pragma once
// Sources: the elements that start a term of a rename script. A source makes a fresh operand,
// wholly selected, from the file or from its own option. The eight keyword classes live here
// with their kind; each answers Request (file, option) with its text. File sources yield ""
// for a null file, without a diagnostic.
//
// Only RenamerSource_Number keeps state between runs (its counter), so a statement must not be
// run by two threads at once.
#include "renamer/RenamerElement.h"
#include "renamer/RenamerOperand.h"

#include <cstdint>

class RenamerFileFacts;

class RenamerSource : public RenamerElement {
 public:
  // Clears the diagnostic and makes the operand of Request's text.
  RenamerOperand GetSourceOf(const RenamerFileFacts* file);

 protected:
  virtual QString Request(const RenamerFileFacts* file, const QString& option) = 0;
};

// "作成日": the creation date written with the pattern in the option (default "yy年mm月dd日").
class RenamerSource_CrDate : public RenamerSource {
 protected:
  QString Request(const RenamerFileFacts* file, const QString& option) override;
};

// "表示ファイル名": the name the system shows for the item.
class RenamerSource_DispName : public RenamerSource {
 protected:
  QString Request(const RenamerFileFacts* file, const QString& option) override;
};

// "拡張子": the text after the last "." of the name; "" without one.
class RenamerSource_Extension : public RenamerSource {
 public:
  // The help text the script editor shows for this source.
  static QString Description() { return {}; }

 protected:
  QString Request(const RenamerFileFacts* file, const QString& option) override;
};

// "ファイルサイズ": the length with its unit, fixed by the option ("KB単位") or chosen.
class RenamerSource_FileSize : public RenamerSource {
 protected:
  QString Request(const RenamerFileFacts* file, const QString& option) override;
};

// "修正日": the modification date, written like "作成日".
class RenamerSource_ModDate : public RenamerSource {
 protected:
  QString Request(const RenamerFileFacts* file, const QString& option) override;
};

// "ファイル名": the name with its extension.
class RenamerSource_Name : public RenamerSource {
 protected:
  QString Request(const RenamerFileFacts* file, const QString& option) override;
};

// "文字列" and every literal group 「…」: the option itself.
class RenamerSource_Text : public RenamerSource {
 protected:
  QString Request(const RenamerFileFacts* file, const QString& option) override;
};

// "連番": the next number of a sequence that starts at the option's leading number ("001から"
// starts at 1) and is written with as many digits as the option has characters besides "から"
// (at most 12). Counts on every run from the first one; a count at the 64-bit limit stays there.
class RenamerSource_Number : public RenamerSource {
 public:
  // Starts the sequence again from the option's value; called by the first run.
  void Reset();
  // The next number to hand out; -1 until the first run.
  int64_t Num() const { return Num_; }

 protected:
  QString Request(const RenamerFileFacts* file, const QString& option) override;

 private:
  int64_t Num_ = -1;
};
