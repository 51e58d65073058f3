#pragma once
// The application's preference store: single text values and settings dictionaries under keys
// such as "LogMng:BreakMsg", kept in one preference file.
//
// Until the store has been set up (the first step of start-up) it is absent: reads give the
// empty text and writes have no effect. Main thread only.
#include <QString>

namespace AppPref {

// The text stored under key; "" when the store is absent or the key holds nothing.
QString AppPref_GetPref(const QString& key);
// Stores value under key in memory; nothing when the store is absent.
void AppPref_SetPref(const QString& key, const QString& value);

}  // namespace AppPref
