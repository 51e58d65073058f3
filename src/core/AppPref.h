#pragma once
// The application's preference store: one preference document on "orvel5.pref" in the settings
// folder, holding every component's settings, either as a dictionary of its own ("Class:" +
// the component's name, or its name alone) or as single texts ("Component:Setting"). Keys
// match without regard to letter case.
//
// The store is set up among the first start-up steps and written at quit; in between,
// components change their values in memory only. Until it is set up it is absent: reads give
// "" or no dictionary and writes have no effect. Main thread only.
#include "core/Dictionary.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace AppPref {

// Sets the store up on the preference file and loads it; a missing file is created holding an
// empty dictionary. Throws NilObjectException when there is no settings folder (the store
// stays as it was).
void InitAppPref();
// Records the running version under "AppPref:LastOpenVer" and writes the whole file. Throws
// NilObjectException while the store is absent.
void SaveAppPref();
// Drops the store without saving; it is absent again (tests start over with it).
void DiscardAppPref();

// The text under key; "" when the store is absent or the key is missing or holds nothing;
// "NOT String data" when the key holds anything but text (a dictionary, a number).
QString AppPref_GetPref(const QString& key);
// Stores value under key in memory; nothing when the store is absent.
void AppPref_SetPref(const QString& key, const QString& value);
// The dictionary under key, the store's own (changes to it are saved with the file); null
// when the store is absent or the key holds anything but a dictionary.
std::shared_ptr<Dictionary> AppPref_GetDict(const QString& key);
// Stores d itself under key in memory (null as the store's empty placeholder " "); nothing when
// the store is absent.
void AppPref_SetDict(const QString& key, const std::shared_ptr<Dictionary>& d);

// The version number of the program that last saved the file (the leading number of
// "AppPref:LastOpenVer", truncated); 0 when it is missing.
int64_t LastOpenVer();

}  // namespace AppPref
