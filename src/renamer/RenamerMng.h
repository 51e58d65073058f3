#pragma once
// The batch renamer's lasting data: the script library (script name -> script text, in the
// order the scripts were added), kept in "RenamerLib.pref" in the preference folder together
// with three header keys ("ClassName", "Version", "CompVer"). The file is the dictionary
// archive of the whole content and nothing else. Read once at start-up, written at quit when
// its text changed. A file that cannot be read as such a library is copied aside (and logged
// under "RenamerMng") before a new library takes its place. Main thread only.
#include "core/Dictionary.h"

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <memory>

namespace RenamerMng {

// Reads the library file; a missing one gives a new library. Replaces whatever was read before.
void InitRenamerMng();
// Writes the library file when its text differs from what is in the file; a failed write is
// logged under "RenamerMng".
void SaveRenamerMng();
// The shared library: the very dictionary the next save writes. Made with the eleven sample
// scripts when the file had none; an emptied library stays empty. Before InitRenamerMng, a
// new empty dictionary that is not kept.
std::shared_ptr<Dictionary> ScriptLibrary();
// The name of the script last chosen in the renamer's window, kept in the library file; "" for
// none yet.
QString LastScriptName();
void SetLastScriptName(const QString& name);
// "RenamerLib.pref" in the preference folder (it need not exist); empty without that folder.
std::filesystem::path GetPrefFile();

}  // namespace RenamerMng
