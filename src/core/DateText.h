#pragma once
// Dates and times as the program's windows show them: in the program's language (the
// catalogue's, MC::LANG()), whatever the desktop's, so that a window whose texts are Japanese
// shows "2026/12/18 14:03", not "18 Dec 2026". Thread-safe (no state).
#include <QString>

class QDateTime;

namespace DateText {

// The short date, one blank and the short time, in local time; empty for an invalid time.
QString ShortDateTime(const QDateTime& when);

}  // namespace DateText
