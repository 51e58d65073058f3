#pragma once
// The MIME type of a file, by its content and its name.
//
// The file is read by its name's bytes, so a name that is not UTF-8 is looked into like any
// other; the name as text only matches the type's name patterns. A folder, a pipe, a socket or
// a device is told by its kind and never read. The main thread asks an item on a volume that
// may not answer through VolumeFacts: until the volume answers, the type its name gives.
// Any thread.
#include <QMimeType>

#include <filesystem>

namespace FileMime {

QMimeType Of(const std::filesystem::path& item);

// By the name alone; asks no disk.
QMimeType OfName(const std::filesystem::path& item);

}  // namespace FileMime
