/*
 * Converts between QString and code point strings and does the case-insensitive comparing,
 * searching and replacing on the latter. Searches run on folded copies, and their positions are
 * applied to the unfolded text, which works because folding keeps the length. The number helpers
 * saturate instead of overflowing.
 */
#include "renamer/RenamerText.h"

#include "core/Numbers.h"

#include <QChar>
#include <algorithm>
#include <limits>

namespace RenamerText {

std::u32string ToUcs4(const QString& text) {
  std::u32string codes;
  codes.reserve(size_t(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    // A valid pair becomes one code point and the inner ++i consumes its second half, so U+1F600
    // counts once.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      codes.push_back(QChar::surrogateToUcs4(c, text.at(++i).unicode()));
    } else {
      codes.push_back(c);
    }
  }
  return codes;
}

QString FromUcs4(std::u32string_view text) {
  return QString::fromUcs4(text.data(), qsizetype(text.size()));
}

std::u32string Folded(std::u32string_view text) {
  std::u32string folded(text);
  for (char32_t& c : folded) c = QChar::toCaseFolded(c);
  return folded;
}

bool EqualsIgnoringCase(std::u32string_view a, std::u32string_view b) {
  // The size test comes first because std::equal reads as many elements of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char32_t x, char32_t y) { return QChar::toCaseFolded(x) == QChar::toCaseFolded(y); });
}

std::vector<size_t> FindAllIgnoringCase(std::u32string_view text, std::u32string_view needle) {
  std::vector<size_t> found;
  // An empty needle would match at the same position forever in the loop below.
  if (needle.empty() || needle.size() > text.size()) return found;
  const std::u32string foldedText = Folded(text);
  const std::u32string foldedNeedle = Folded(needle);
  for (size_t at = foldedText.find(foldedNeedle); at != std::u32string::npos;
       at = foldedText.find(foldedNeedle, at + foldedNeedle.size()))
    found.push_back(at);
  return found;
}

bool ReplaceAllIgnoringCase(std::u32string& text, std::u32string_view needle,
                            std::u32string_view replacement) {
  const std::vector<size_t> found = FindAllIgnoringCase(text, needle);
  if (found.empty()) return false;
  std::u32string result;
  size_t from = 0;
  for (size_t at : found) {
    // Copies from the unfolded text, so what lies between matches keeps its letter case.
    result.append(text, from, at - from);
    result.append(replacement);
    from = at + needle.size();
  }
  result.append(text, from);
  text = std::move(result);
  return true;
}

int64_t LeadingNumber(const QString& text) { return Numbers::ToInt64(Numbers::Val(text)); }

bool IsAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  // Two addends overflow only when they have the same sign, so the sign of b tells which limit was
  // passed.
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return sum;
}

}  // namespace RenamerText
