#pragma once
// One compiled rename script. A script is a sequence of groups with nothing between them:
// "[" keyword[":" option] "]" or the literal "「" text "」" (the same as [文字列:text]); groups
// do not nest and have no escapes. Compiling turns it into elements (sources, selectors,
// actions) with the implicit elements that make every term start with a source and end with
// an action; Execute runs them for one file and gives the new name, the terms' texts joined.
//
// Compile problems are data: CompileErr holds the last one (type 3, a character outside any
// group or a missing closer, leaves no elements; type 2, an unknown keyword, skips that element
// and points at its opening bracket).
// Positions in it count code points of the script. Element diagnostics of a run go to the
// reporter after the run. Scripts are outside input: compiling and running are bounded and
// fail on no text.
//
// Running changes the statement (a trailing Get on the first run, the counters of "連番"), so
// one statement is run by one thread at a time, once per file, in the job's order.
#include "renamer/RenamerElement.h"
#include "renamer/RenamerError.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class RenamerErrorReportable;
class RenamerFileFacts;

class RenamerStatement {
 public:
  // An empty script gives no elements and no CompileErr.
  explicit RenamerStatement(const QString& script = {});

  // Adds an element after the implicit one its kind and the kind of LastElem ask for.
  void Append(std::shared_ptr<RenamerElement> element);
  // The new name for the file (which may be null); diagnostics go to the reporter when given.
  QString Execute(const RenamerFileFacts* file, RenamerErrorReportable* reporter);

  const std::vector<std::shared_ptr<RenamerElement>>& Elems() const { return Elems_; }
  // The element most recently given to Append (never an implicit one).
  const std::shared_ptr<RenamerElement>& LastElem() const { return LastElem_; }
  const std::optional<RenamerError>& CompileErr() const { return CompileErr_; }

 protected:
  void InitWithString(const QString& script);

 private:
  // position: where the element's opening bracket is in the script, for its diagnostic.
  std::shared_ptr<RenamerElement> PrGetElementByElemString(const QString& elementText, int64_t position);

  std::shared_ptr<RenamerElement> LastElem_;
  std::vector<std::shared_ptr<RenamerElement>> Elems_;
  std::optional<RenamerError> CompileErr_;
};
