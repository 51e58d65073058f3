#pragma once
// Booleans as text and back, and byte counts as size texts. Stateless; any thread.
#include <QString>
#include <cstdint>

namespace TypeExchanger {

// "True" or "False".
QString TCast_ChangeBoolToStr(bool value);
// True only for "true" in any letter case; " true" and "1" are false.
bool TCast_ChangeStrToBool(const QString& text);
// A byte count as "512.0Byte", "1.5KB", "1024.0MB", "1.5GB" (steps of 1024, the number formatted
// with the pattern, no space before the unit); 0 and negative counts give "-". A formatting
// failure is logged under "TCast" and gives "".
QString TCast_MakeSizeStr(int64_t bytes, const QString& pattern);
QString TCast_MakeSizeStr(int64_t bytes);
// bytes in the unit TCast_MakeSizeStr gives unitOf, so that two sizes set side by side compare
// at a glance ("1037.6MB" beside "1024.0MB", not "1.0GB"); pattern "####.0".
QString TCast_MakeSizeStrInUnitOf(int64_t bytes, int64_t unitOf);

}  // namespace TypeExchanger
