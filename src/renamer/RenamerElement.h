#pragma once
// The base of every element of a compiled rename script (sources, selectors, actions and their
// keyword classes): the element's option text and the diagnostic of its latest work. Each kind
// clears the diagnostic when it starts its work, so GetLastError describes the latest run only
// and holds at most one diagnostic. Elements belong to one statement and are used by one
// thread at a time.
#include "renamer/RenamerError.h"

#include <QString>
#include <optional>

class RenamerElement {
 public:
  virtual ~RenamerElement() = default;

  // The text after the first ":" of the element's bracket text, verbatim; "" when none.
  const QString& Options() const { return options_; }
  void SetOptions(const QString& options) { options_ = options; }

  const std::optional<RenamerError>& GetLastError() const { return LastErr; }

 protected:
  RenamerElement() = default;

  void ReportError(int64_t type, const QString& msg) { LastErr = RenamerError(type, 0, msg); }
  void ClearErr() { LastErr.reset(); }

 private:
  QString options_;
  std::optional<RenamerError> LastErr;
};
