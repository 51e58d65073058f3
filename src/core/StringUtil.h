#pragma once
// Text comparison and the canonical decomposed form. Stateless; any thread.
#include <QString>

namespace StringUtil {

// Equal when the texts match with letter case ignored (Unicode case folding).
bool Equals(const QString& a, const QString& b);

// The text in Unicode normalization form D. For matching copies of names only: paths used for
// file I/O are never normalised (a file's name is its bytes).
QString GetNormalizedString(const QString& text);

}  // namespace StringUtil
