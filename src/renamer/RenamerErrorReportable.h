#pragma once
// Whatever a run of a rename script hands its diagnostics to: the rename entry of the file the
// script ran for. Called on the thread that runs the script, once per element that holds a
// diagnostic after the run.
#include "renamer/RenamerError.h"

class RenamerErrorReportable {
 public:
  virtual ~RenamerErrorReportable() = default;
  virtual void ReportError(const RenamerError& err) = 0;
};
