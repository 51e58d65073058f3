#pragma once
// The ways a preference document reports: errors, progress and settings that cannot be kept.
// PrefMng depends on these alone for its reporting.
#include <QString>

#include <filesystem>

namespace PrefMng_OutLink {

// fatal: ErrMng::Error (the Quit / Continue alert); otherwise ErrMng::LogError under "PrefM".
void PrefMng_Error(const QString& message, bool fatal);
// A log row under "PrefM".
void PrefMng_Log(const QString& message);
// Tells the user that the folder refuses the settings file (read-only, no permission), so the
// settings are not kept: a notice that does not wait for an answer (DialogService::ShowNotice),
// shown once per run for each folder. Main thread.
void PrefMng_FolderNotWritable(const std::filesystem::path& folder);

}  // namespace PrefMng_OutLink
