#pragma once
// The pickup settings and the start-up clean-up of the working pickups folder: pickup files
// created more than AutoSavingTerms days ago are deleted or moved to the Trash, after asking
// the user when the removing method says so.
//
// Removing methods (also the rows of the preferences pop-up): 0 ask, then delete; 1 ask, then
// move to the Trash; 2 delete without asking; 3 move to the Trash without asking. A value
// above 1 does not ask; an odd value moves to the Trash.
//
// Main thread only.
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace OrvelPickupMng {

// Days a working pickup is kept, counted from its creation date.
int64_t AutoSavingTerms();
void SetAutoSavingTerms(int64_t days);
int64_t OldPickupRemovingMethod();
void SetOldPickupRemovingMethod(int64_t method);
// Whether items may be dragged out of a pickup folder.
bool IsEnablePickupItemDragging();
void SetIsEnablePickupItemDragging(bool on);

// Reads the settings from "Class:OrvelPickupMng" in the application preferences, then removes
// the expired pickups. Any failure ends it and its exception is logged under
// "OrvelPickupMng"; nothing is shown.
void InitOrvelPickupMng();
// Stores the settings in the in-memory application preferences. Errors reach the caller.
void SaveOrvelPickupMng();

// Where the clean-up takes the time of day and the creation dates, in seconds since the epoch
// (tests cannot set a file's birth time). nullptr restores the system's.
void SetNowSource(std::function<double()> now);
void SetCreationDateReader(std::function<std::optional<double>(const std::filesystem::path&)> reader);

}  // namespace OrvelPickupMng
