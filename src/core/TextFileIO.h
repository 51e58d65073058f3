#pragma once
// Whole-file reads and atomic whole-file writes of settings and data files. Bytes pass through
// unchanged (no transcoding, no line-end conversion). Any thread; each call stands alone.
#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>

class QFontMetrics;

namespace TextFileIO {

// The file's bytes; nothing, and nothing reported, when the path is empty, the file is missing
// or it cannot be opened. A read that fails after the file opened throws IOException.
std::optional<QByteArray> ReadAll(const std::filesystem::path& path);

// Replaces the file's contents with bytes through a temporary file in the same folder, flushed
// to disk and renamed over it, so a crash or a full disk never leaves a half-written file. An
// existing file keeps its permissions and its user.* extended attributes; a symbolic link is
// followed and its target replaced. Paths are raw bytes throughout, so names that are not valid
// UTF-8 work too. Temporaries that writers of ended processes left in the folder are removed by
// the first write into it in a run (TempFolderItem::SweepStaleWriteTemporariesOnce: nothing but
// that exact hidden form).
// Returns false when the file cannot be opened for writing (an empty path included): nothing is
// written and whyNot, when given, says why. A failure after that throws IOException and leaves
// the old file as it was. A file written to take another's place (factsFrom: a picture converted
// to a new name, whose old file then goes) takes factsFrom's permissions and user.* extended
// attributes instead.
bool WriteAtomic(const std::filesystem::path& path, const QByteArray& bytes, QString* whyNot = nullptr,
                 const std::filesystem::path& factsFrom = {});

// Creates the file exclusively (0600: private to the user) and writes bytes to it. Returns
// false when the name is taken (nothing changed); any other failure throws IOException and
// leaves no partial file behind.
bool WriteNew(const std::filesystem::path& path, const QByteArray& bytes);

// The file's name, and the whole path, for messages (bytes that are not valid UTF-8 show as
// replacement characters).
QString DisplayName(const std::filesystem::path& path);
// The system's reason for an errno value, the one wording of it wherever it is shown: the
// catalogue's for the errors met most, else the system's text in the user's language.
QString ErrnoText(int error);
// A Qt device's error text (QIODevice::errorString) in ErrnoText's words when it tells a system
// error; any other text (a format's complaint) as it is. Sources shared with the thumbnail plug-in
// keep the device's text: their callers in the program pass it through here.
QString ErrorText(const QString& words);
QString PathText(const std::filesystem::path& path);
// A path or a name as an alert shows it: on one line whatever it holds, each control character
// (a line break in a name) as its visible mark from the U+2400 block; given the font and a width,
// shortened in the middle with "…" where it is wider.
QString ShownPath(const QString& text, const QFontMetrics* metrics = nullptr, int width = 0);
QString ShownPath(const std::filesystem::path& path);

}  // namespace TextFileIO
