#pragma once
// The two ways a preference document reports: errors and progress. PrefMng depends on these
// alone for its reporting.
#include <QString>

namespace PrefMng_OutLink {

// fatal: ErrMng::Error (the Quit / Continue alert); otherwise ErrMng::LogError under "PrefM".
void PrefMng_Error(const QString& message, bool fatal);
// A log row under "PrefM".
void PrefMng_Log(const QString& message);

}  // namespace PrefMng_OutLink
