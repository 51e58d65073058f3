#pragma once
// Files handed from one place to another as a list of file URLs (text/uri-list): a drag out of a
// window, a drop into one, the clipboard. Each URL carries the path's bytes percent-encoded
// (FileUrl::Of), and a path is read back from those bytes, never through text: a name that is
// not UTF-8, or that holds a line break, arrives as it left. (QUrl::toLocalFile and
// QFile::encodeName would put U+FFFD in place of each byte that is not UTF-8.)
// Stateless; any thread that may touch the QMimeData given (a drag's and the clipboard's belong
// to the main thread).
#include <QUrl>

#include <filesystem>
#include <optional>
#include <vector>

class QMimeData;

namespace FileUrlList {

// The URL of an item (made absolute), its bytes kept. An empty URL for nil.
QUrl UrlOf(const std::filesystem::path& item);

// The local path a URL names, byte for byte: nothing for another scheme, a host other than
// "localhost", a path that is empty or not absolute, or one that would hold a NUL.
std::optional<std::filesystem::path> PathOf(const QUrl& url);

// The local files the data carries, in order; other addresses are left out. Empty for nil.
std::vector<std::filesystem::path> Files(const QMimeData* data);

// Sets the data's URL list to the items, in order.
void Put(QMimeData& data, const std::vector<std::filesystem::path>& items);

}  // namespace FileUrlList
