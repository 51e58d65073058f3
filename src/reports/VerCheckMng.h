#pragma once
// The update check's settings and its scheduling: the ignored version, the interval between
// automatic checks, the time of the last answered check and the user's consent to automatic
// checks, kept in the application preferences (dictionary "VerCheckMng", text
// "VerCheckMng:AutoCheckConsent"); the one automatic check of a launch, armed by the start-up
// step, and the check the user starts. Dates are seconds since 1904-01-01 00:00 local time.
// Main thread only.
#include "core/ServiceSlot.h"

#include <QString>

#include <cstdint>
#include <memory>

class AppVerChecker;

namespace VerCheckMng {

// The version the user chose not to be told about, in the reply's form ("0520"); "" for none.
QString IgnoreVer();
void SetIgnoreVer(const QString& version);
// Days between automatic checks; below 1 turns them off. Stored without bounds.
int64_t CheckIntervalDay();
void SetCheckIntervalDay(int64_t days);
// The last check that received a page from the server; 0 when none has.
double LastCheckDate();
// Sets the last check date to now.
void SetCheckedDate();

// Whether automatic checks may contact the server: "" never asked, "True" or "False". Stored
// in the preferences at once.
QString AutoCheckConsent();
void SetAutoCheckConsent(const QString& consent);

// Now, in the form of LastCheckDate (from Clock::WallMicroseconds).
double NowSeconds();
// Whether an automatic check is due at now: the interval is 1 or more and more than
// interval × 86400 seconds have passed since the last check.
bool IsDue(double now);

// Loads the settings (a stored dictionary that misses an entry throws after taking the entries
// before it), then arms the automatic check 10 s later.
void InitVerCheckMng();
// Stores the settings' dictionary in the preferences (the file is written by the caller).
void SaveVerCheckMng();

// The automatic check: when a report address is set and a check is due, asks for consent once,
// then starts a check that shows only a found update.
void CheckIfNeed();
// Starts a check now. showResult: the progress window and every outcome is told; withUI: the
// outcome is shown at all (else the caller reads the checker). Null, with nothing sent, when no
// report address is set; with showResult the user is told so.
std::shared_ptr<AppVerChecker> CheckNow(bool showResult, bool withUI);

// Whether the automatic check of this launch is armed and has not fired yet.
bool IsBackgroundCheckArmed();
// Drops the armed automatic check (tests end with it, so nothing fires after them).
void DisarmBackgroundCheck();

// The preferences window's access to these settings, for the scope's life.
[[nodiscard]] ServiceScope InstallPrefsAccess();

}  // namespace VerCheckMng
