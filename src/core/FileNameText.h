#pragma once
// File names are bytes; the user reads and types text. A name's text keeps every byte that is not
// part of valid UTF-8 as an unpaired low surrogate (U+DC80 to U+DCFF, one for each such byte),
// which no valid UTF-8 text decodes to, so a text made from a name goes back to the same bytes.
// A field that lets the user edit a name shows each kept byte as U+FFFD, one for one, and Edited
// puts the kept bytes back wherever the user left the name as it was. Stateless; any thread.
#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace FileNameText {

// A name's bytes as text, each byte outside valid UTF-8 kept as its surrogate.
QString Text(std::string_view bytes);
// The bytes of a name's text: UTF-8, each kept byte put back. Nothing for a text holding an
// unpaired surrogate that stands for no byte.
std::optional<std::string> Bytes(const QString& text);
// A name's text for the user: each kept byte shows as U+FFFD.
QString Shown(const QString& text);
// Whether the text holds a kept byte.
bool HasKeptBytes(const QString& text);

// The item's name (its last path component; a trailing "/" is ignored) as a field shows it to
// be edited: Shown(Text(name)).
QString Editable(const std::filesystem::path& item);
// The text of a name after the user turned its shown form into edited: what the user left as it
// was at the start and at the end keeps the name's own text (kept bytes included); the part
// between is what the user typed.
QString Edited(const QString& text, const QString& edited);
// The same for one edit made in a field whose cursor ended at editEnd in edited (a typing, a
// deletion either way or a paste, a selection replaced): what follows the cursor is the text's
// own end, so each kept byte stays with its own mark even among marks that look alike (the mark
// deleted takes its byte, not its neighbour's). Falls back to Edited(text, edited) when what
// follows the cursor is not the text's end (a change made otherwise).
QString Edited(const QString& text, const QString& edited, qsizetype editEnd);

// The path a file dialog answered as text, opened on folder with the name whose text is
// suggested filled in (Shown): an answer in that folder keeps the folder's bytes, and a name the
// user left as suggested, or edited from it, keeps the suggested name's bytes where the user left
// it (Edited). Any other folder or name is taken as the user's text (UTF-8). Empty for "".
std::filesystem::path Chosen(const QString& chosen, const std::filesystem::path& folder, const QString& suggested);

}  // namespace FileNameText
