#pragma once
// The system report's settings: whether error reports are sent to the maker by default. Kept
// in the application preferences as the signed dictionary "OrvelSystemReport". Main thread.
namespace OrvelSystemReport {

// The default for sending error reports; False until InitSystemReport ran.
bool ShouldSendErrAsDefault();
void SetShouldSendErrAsDefault(bool value);

// Reads the default from the preferences: a dictionary that is not the report's own, or none,
// gives True.
void InitSystemReport();
// Stores the report's dictionary in the preferences; with save True also writes the file.
void SaveSystemRepoert(bool save);

// Lets the about window read and change the default (start-up registration).
void Register();

}  // namespace OrvelSystemReport
