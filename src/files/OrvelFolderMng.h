#pragma once
// The one place where a path becomes a folder object, and the folder-loading settings.
//
// NewOrvelFolder picks the folder kind for an item by its name and path alone (the item need
// not exist); NewOrvelFolderForMainView does the same with a loader made from the user's
// listing setting, for the folders that browser views show.
//
// The settings are read at start-up from the preference dictionary "Class:OrvelFolder"
// (InitOrvelFolderMng) and written back at quit (SaveOrvelFolderMng). The two thumbnail
// settings are read on worker threads; every setting may be read from any thread.
#include "files/OrvelFolder.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>

class OrvelFolderLoader;

namespace OrvelFolderMng {

// The sort key and order of folders, shared by the whole program.
using OrvelFolderSortKey = OrvelFolder::SortKeys;
using OrvelFolderSortOrder = OrvelFolder::SortOrders;

// The folder object for item; loader may be null (the kind's default listing). Nil gives a
// plain folder without item.
std::shared_ptr<OrvelFolder> NewOrvelFolder(const std::filesystem::path& item,
                                            std::shared_ptr<OrvelFolderLoader> loader = nullptr);
// The folder object for a browser view, listed as LoaderType says.
std::shared_ptr<OrvelFolder> NewOrvelFolderForMainView(const std::filesystem::path& item);
// Whether item is a trash folder: named ".Trash" in any letter case, or the home trash or its
// "files" folder.
bool IsTrash(const std::filesystem::path& item);
// Whether item is named like a pickup: its last 7 name bytes are ".pickup" in any ASCII case.
bool IsPickupName(const std::filesystem::path& item);

// Reads the settings from the application preferences; a missing, foreign or too new
// dictionary leaves the values set by the first step. Errors reach the caller.
void InitOrvelFolderMng();
// Stores the settings in the in-memory application preferences.
void SaveOrvelFolderMng();

// Edited by the preferences window; stored and restored only (default 128).
int64_t PICTResourcePreviewSize();
void SetPICTResourcePreviewSize(int64_t size);
// Stored and restored only.
bool ShouldCreatePICTResouce();
void SetShouldCreatePICTResouce(bool on);
bool ShouldCreateResourceForkAutomaticaly();
void SetShouldCreateResourceForkAutomaticaly(bool on);
// The listing of browser views: "recursive", "img", "file", "imgAndFolder", "invisible"
// (any letter case); anything else, "" and "default" included, the default listing.
QString LoaderType();
void SetLoaderType(const QString& type);
// Whether thumbnails of large files asked for on worker threads go through the thumbnail
// plug-in (default true).
bool LoadPreviewWithGCD();
void SetLoadPreviewWithGCD(bool on);
// The least file length in bytes for the plug-in path (default 32768; 0 lets every size).
int64_t LoadPreviewWithGCDMinSize();
void SetLoadPreviewWithGCDMinSize(int64_t bytes);
// Preview worker threads of each folder viewer (default 8; outside 1 .. 16 the viewer uses 4).
int64_t LoadPreviewWithGCDMaxThread();
void SetLoadPreviewWithGCDMaxThread(int64_t threads);

}  // namespace OrvelFolderMng
