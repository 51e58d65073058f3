#pragma once
// The system report's settings: whether error reports are sent to the maker by default. Kept
// in the application preferences as the signed dictionary "OrvelSystemReport". Main thread.
#include "app/AppServices.h"

namespace OrvelSystemReport {

// The default for sending error reports; False until InitSystemReport ran.
bool ShouldSendErrAsDefault();
void SetShouldSendErrAsDefault(bool value);

// Reads the default from the preferences: a dictionary that is not the report's own, or none,
// gives True.
void InitSystemReport();
// Stores the report's dictionary in the preferences; with save True also writes the file.
void SaveSystemRepoert(bool save);

// The about window's access to the default: a change is stored in the preferences.
class SendDefaultService : public ReportDefaultService {
 public:
  bool IsAvailable() const override { return true; }
  bool SendErrAsDefault() const override;
  void SetSendErrAsDefault(bool value) override;
};

// Installs SendDefaultService for the run (start-up registration).
void Register();

}  // namespace OrvelSystemReport
