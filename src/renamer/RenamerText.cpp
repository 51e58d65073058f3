#include "renamer/RenamerText.h"

#include "core/Numbers.h"

#include <QChar>
#include <algorithm>
#include <limits>

namespace RenamerText {

namespace {

// The surrogates that stand for the bytes 0x80 to 0xFF outside valid UTF-8.
constexpr char16_t kKeptByteBase = 0xDC00;
bool IsKeptByte(char16_t c) { return c >= kKeptByteBase + 0x80 && c <= kKeptByteBase + 0xFF; }

// The length of the valid UTF-8 sequence at i (shortest form, no surrogates, at most
// U+10FFFF), or 0.
size_t ValidSequence(std::string_view s, size_t i) {
  const auto at = [&s](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = at(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > s.size() || at(i + 1) < low || at(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if ((at(i + k) & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

std::u32string ToUcs4(const QString& text) {
  std::u32string codes;
  codes.reserve(size_t(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      codes.push_back(QChar::surrogateToUcs4(c, text.at(++i).unicode()));
    } else {
      codes.push_back(c);
    }
  }
  return codes;
}

QString NameText(std::string_view bytes) {
  QString text;
  text.reserve(qsizetype(bytes.size()));
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = ValidSequence(bytes, i);
    if (length == 0) {
      text.append(QChar(char16_t(kKeptByteBase + static_cast<unsigned char>(bytes[i]))));
      ++i;
      continue;
    }
    text.append(QString::fromUtf8(bytes.data() + i, qsizetype(length)));
    i += length;
  }
  return text;
}

std::optional<std::string> NameBytes(const QString& text) {
  std::string bytes;
  qsizetype from = 0;  // the start of the plain text not yet written
  const auto flush = [&](qsizetype to) {
    bytes += text.mid(from, to - from).toUtf8().toStdString();
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      ++i;
      continue;
    }
    if (!c.isSurrogate()) continue;
    if (!IsKeptByte(c.unicode())) return std::nullopt;
    flush(i);
    bytes += char(c.unicode() - kKeptByteBase);
    from = i + 1;
  }
  flush(text.size());
  return bytes;
}

QString Shown(const QString& text) {
  QString shown = text;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (shown.at(i).isHighSurrogate() && i + 1 < shown.size() && shown.at(i + 1).isLowSurrogate())
      ++i;  // a pair: one character
    else if (IsKeptByte(shown.at(i).unicode()))
      shown[i] = QChar::ReplacementCharacter;
  }
  return shown;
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
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char32_t x, char32_t y) { return QChar::toCaseFolded(x) == QChar::toCaseFolded(y); });
}

std::vector<size_t> FindAllIgnoringCase(std::u32string_view text, std::u32string_view needle) {
  std::vector<size_t> found;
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
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return sum;
}

}  // namespace RenamerText
