/*
 * Compares, folds and cuts text. Equals and MatchKey work on QString; the two CaseFoldedKey
 * overloads build a byte key, the UTF-8 one handling pure ASCII itself and passing other text to
 * the QString one, which writes each folded code point through AppendUtf8.
 */
#include "core/StringUtil.h"

namespace StringUtil {
namespace {

// Appends cp in UTF-8 form. A lone surrogate is written like any other value below 0x10000:
// the form keeps the order of the values, which is all a key needs.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    // For U+00E9, 0xE9 >> 6 is 3, giving 0xC3, and 0xE9 & 0x3F is 0x29, giving 0xA9.
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

}  // namespace

bool Equals(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

QString GetNormalizedString(const QString& text) { return text.normalized(QString::NormalizationForm_D); }

// Folding and then decomposing makes U+00C9, and E followed by U+0301, both end as e followed by
// U+0301.
QString MatchKey(const QString& text) { return text.toCaseFolded().normalized(QString::NormalizationForm_D); }

QString OneLine(QString text) {
  // Must run before the loop, or CR LF would become two spaces.
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  for (const QChar c : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
    text.replace(c, QLatin1Char(' '));
  return text;
}

std::string CaseFoldedKey(std::string_view utf8) {
  std::string key(utf8.size(), '\0');
  for (size_t i = 0; i < utf8.size(); ++i) {
    // ASCII folds byte by byte; the first other byte drops the partial key and starts again on the
    // whole text, since folding needs code points.
    if (static_cast<unsigned char>(utf8[i]) >= 0x80)
      return CaseFoldedKey(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    key[i] = LowerAscii(utf8[i]);
  }
  return key;
}

std::string CaseFoldedKey(const QString& text) {
  std::string key;
  key.reserve(size_t(text.size()));
  for (qsizetype i = 0; i < text.size();) {
    char32_t c = text.at(i++).unicode();
    if (QChar::isHighSurrogate(c) && i < text.size() && text.at(i).isLowSurrogate())
      c = QChar::surrogateToUcs4(char16_t(c), text.at(i++).unicode());
    AppendUtf8(key, c < 0x80 ? char32_t(LowerAscii(char(c))) : QChar::toCaseFolded(c));
  }
  return key;
}

QString LeftCodePoints(const QString& text, int64_t n) {
  qsizetype end = 0;
  // For a, a surrogate pair, b and n = 2, end goes 0, 1, 3, so the pair is not split.
  for (int64_t taken = 0; end < text.size() && taken < n; ++taken)
    end += text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate() ? 2 : 1;
  return text.left(end);
}

QString RightCodePoints(const QString& text, int64_t n) {
  qsizetype start = text.size();
  // For the same text and n = 2, start goes 4, 3, 1.
  for (int64_t taken = 0; start > 0 && taken < n; ++taken)
    start -= text[start - 1].isLowSurrogate() && start >= 2 && text[start - 2].isHighSurrogate() ? 2 : 1;
  return text.mid(start);
}

}  // namespace StringUtil
