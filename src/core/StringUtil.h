#pragma once
// Text comparison and the canonical decomposed form. Stateless; any thread.
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace StringUtil {

// Equal when the texts match with letter case ignored (Unicode case folding).
bool Equals(const QString& a, const QString& b);

// The text in Unicode normalization form D. For matching copies of names only: paths used for
// file I/O are never normalised (a file's name is its bytes).
QString GetNormalizedString(const QString& text);
// The key for matching what the user types against names and paths in any letter case and any
// Unicode composition: the case-folded text in form D. Keys are compared, never shown.
QString MatchKey(const QString& text);

// A sort key for the case-insensitive code-point order of text given as UTF-8 (names, D12):
// the case-folded code points, each written in UTF-8 form, so that comparing two keys byte by
// byte (std::string's compare) orders the texts. Made once per item, compared many times; an
// ASCII name is its own lower-cased bytes.
std::string CaseFoldedKey(std::string_view utf8);
std::string CaseFoldedKey(const QString& text);

// The first n characters of text, counted as code points (a surrogate pair is one character):
// "" for n <= 0, the whole text when it holds no more than n.
QString LeftCodePoints(const QString& text, int64_t n);
// The last n characters, counted the same way.
QString RightCodePoints(const QString& text, int64_t n);
// The text on one line, as a window title shows it: each line break (CR LF, CR, LF, and the
// Unicode line and paragraph separators) becomes one space.
QString OneLine(QString text);

}  // namespace StringUtil
