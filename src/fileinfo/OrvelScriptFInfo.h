#pragma once
// Runs a code text made by OrvelScriptFInfoCodeReader for one file and gives the file's
// information text. The code is a stack program: item codes ("NAME", "SIZE", "C013" ...) and
// literal references ("@nnn") are pushed as they come; an operator (LEFT, RIGH, COMP, SIMP,
// INDX) pops its operands, keeps its result as a new literal value and pushes a reference to it;
// at the end every entry, from the bottom up, is resolved into text and the texts are joined.
//
// A code text that is not one (short, another header, size fields that do not fit it) is
// rejected for good: every call gives "". So does every call after one without a file or one
// that overflowed the stack of 101 entries. A read that the code text cannot satisfy (a literal
// or a reference beyond the table, a cut-off instruction, more than 1000 values) ends the
// evaluation quietly with the text joined so far.
//
// Literals are the code text's Shift-JIS bytes, decoded when loaded; the results are text.
// Serial numbers (INDX) run on across calls. Main thread only.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

class OrvelScriptFInfo {
 public:
  // The forms of an item: as it stands, detailed (COMP) or simple (SIMP).
  enum class Mode { Plain, Comp, Simp };

  // Checks the code text and splits it into its code part and literal table; never throws.
  explicit OrvelScriptFInfo(const QByteArray& code);

  // The information text of the file; "" for no file (an empty path) or after an error.
  QString GetFInfoOf(const std::filesystem::path& file);
  // Always "": the interpreter keeps no source.
  QString GetOrgCode() const { return {}; }

  // The top entry, removed; "" (and a "StackError" line) when the stack is empty.
  QByteArray Pop();
  // Puts an entry on top; on a full stack drops it, logs "StackOverFlow" and sets HasError.
  void Push(const QByteArray& entry);
  // Empties the stack and the literal values of the evaluation.
  void RefleshStack();
  // The text of one entry for the current file; "" without one. Throws where the entry asks for
  // what is not there (a literal value beyond those loaded, a date the file system lacks).
  QString ResolveItem(const QByteArray& entry, Mode mode = Mode::Plain);

  bool HasError() const { return HasError_; }

 private:
  void LoadLiterals();
  void RunCode();
  QString Join();
  QString ResolveDate(bool creation, Mode mode) const;
  void PushResult(const QString& result);

  QByteArray MBCode;
  QByteArray MBDat;
  bool HasError_ = false;
  std::array<QByteArray, 101> Stack;
  std::vector<QString> ArrStr;
  int StackIndex = -1;
  int64_t IndexCounter = 0;
  QString IndexFormat;
  bool EOS = true;
  std::filesystem::path TargetFile;
};
