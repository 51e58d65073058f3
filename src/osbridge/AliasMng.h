#pragma once
// Where a file is, remembered two ways:
//  - alias strings (AliasRecord): a short byte string made from an item that leads back to it,
//    also after a rename in its folder or a move nearby. File items keep one for their target;
//    pickups and menus keep them too. "" stands for no alias.
//  - alias files: symbolic links, and the program's own data-fork alias files (a name whose last
//    "."-separated field is "alias", any case, holding one alias string); the folder toolbar
//    keeps its places in those.
// An item is a path of raw bytes; the empty path is nil. Failures are logged under "AliasMng"
// and give "" or nil; no dialog is shown. No state and no locks: any thread. allowUI is accepted
// for callers' sake and unused (resolving never asks the user or mounts anything).
#include <QByteArray>
#include <filesystem>

namespace AliasMng {

// The entry points the rest of the program uses.
QByteArray CreateAlias(const std::filesystem::path& item);
std::filesystem::path ResolveAlias(const QByteArray& alias, bool allowUI);

// The alias string of an existing item; "" for nil (no log), for a path that is no absolute file
// path, a missing item or a string that would pass 1000 bytes (each logged).
QByteArray CreateAliasWithCFURLBookmark(const std::filesystem::path& item);
// The item an alias string leads to: its path when that exists, else the entry with its identity
// in its old folder, else in a bounded walk from the folder above. Nil for "" (no log), for a
// malformed string and for an item not found (logged). The string is not renewed.
std::filesystem::path ResolveAliasWithCFURLBookmark(const QByteArray& alias);

// The target of an alias file: a symbolic link resolved through its whole chain, or else
// ResolveDataforkAliasFile. Nil, logged, for a broken link or a loop. Nil throws
// NilObjectException.
std::filesystem::path ResolveAliasFile(const std::filesystem::path& item, bool allowUI);
// The item the alias string in a data-fork alias file leads to. Nil for nil, a missing item, a
// name that does not end in the field "alias", and (logged) a file of 1001 bytes or more or one
// that cannot be opened. A failing read throws IOException.
std::filesystem::path ResolveDataforkAliasFile(const std::filesystem::path& item, bool allowUI);

}  // namespace AliasMng
