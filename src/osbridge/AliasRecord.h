#pragma once
// The alias string: a stored reference to a file-system item, made by AliasMng. Its bytes, ASCII
// only and at most kMaxBytes of them, are
//   "file://" + the item's absolute path as FileFacts::URLPath writes it, a line feed, then the
//   item's st_dev ":" st_ino (from lstat) in unsigned decimal,
// for example "file:///home/u/a%20b.jpg\n2049:1311".
// Alias strings come back from pickup files, settings and ".alias" files, so reading is strict:
// anything but the exact form that Format writes is refused. Any thread; no state.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace AliasRecord {

constexpr qsizetype kMaxBytes = 1000;

struct Record {
  std::filesystem::path path;  // absolute, raw bytes, no NUL
  uint64_t dev = 0;
  uint64_t ino = 0;
};

// The alias string of an item whose URL text (FileFacts::URLPath) is url. The caller checks the
// length against kMaxBytes.
QByteArray Format(const QString& url, uint64_t dev, uint64_t ino);

// The record an alias string holds; nothing when the string is longer than kMaxBytes or not of
// the exact form above: other scheme or host, a relative path, a byte that Format would have
// escaped, a %XX that is malformed, in lower case or not needed, a decoded NUL, a missing or
// second line feed, or numbers that are not plain decimal within 64 bits.
std::optional<Record> Parse(const QByteArray& alias);

}  // namespace AliasRecord
