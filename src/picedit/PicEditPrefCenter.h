#pragma once
// The store of the edit dialogs' last settings: one settings dictionary per edit function name
// ("ChangeColorHSV", "TurnPictureWithRadian", "PictureResizer", ...), so that a dialog opens
// with what the user chose last time, also in a later run. The whole store is one file,
// "PictureEditPrefs.pref" in the settings folder: the archive of the dictionary {name ->
// settings dictionary}. It is read by the first GetDict that finds the file and written whole at
// quit (PicEditMng::SavePicEditMng), and only once a dialog has used it.
// A file that is not such an archive is kept aside (DamagedFile) and the store starts empty; an
// entry that is not a dictionary reads as absent. Main thread only.
#include "core/Dictionary.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <memory>

namespace PicEditOutLink {

// The archive of dict, and the dictionary of an archive: "" gives an empty dictionary, an
// archive that is not a dictionary's gives null. Together they make deep copies of settings.
QByteArray ArchiveDict(const std::shared_ptr<Dictionary>& dict);
std::shared_ptr<Dictionary> InitDict(const QByteArray& archive);
// The settings folder and the data folder (empty when there is none).
std::filesystem::path PrefFolder();
std::filesystem::path LibFolder();

}  // namespace PicEditOutLink

namespace PicEditPrefCenter {

// The stored settings of the edit function itself (not a copy: changes to it are saved); null
// when there is no store file, no entry of that name, or the entry is not a dictionary.
std::shared_ptr<Dictionary> GetDict(const QString& name);
// Stores dict under name, replacing an earlier entry; a null dict stores nothing, but the store
// then exists and is written at quit.
void SetDict(const QString& name, const std::shared_ptr<Dictionary>& dict);
// A new dictionary holding "EditFunctionName" = name; not stored.
std::shared_ptr<Dictionary> CreateDict(const QString& name);
// Writes the store, when a dialog has used it, atomically; a failed write is logged.
void Save();
void SavePicEditPrefCenter();
// Forgets the store in memory and its file, as at launch (the file itself stays).
void DiscardPicEditPrefCenter();

}  // namespace PicEditPrefCenter
