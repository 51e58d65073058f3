/*
 * Turns the number and colour texts of theme documents into values. Val sends "&h" text to ReadHex
 * and the rest to the program's decimal reader; both colour readers pass each channel through
 * Component, and so through Val.
 */
#include "themes/StyleVal.h"

#include "core/Exceptions.h"
#include "core/Numbers.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>

namespace StyleVal {
namespace {

int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// Hexadecimal digits from position from up to the first other character. Saturates far beyond
// any value a theme can mean rather than wrapping around.
double ReadHex(const QString& text, qsizetype from) {
  constexpr uint64_t kLimit = uint64_t{1} << 60;
  uint64_t value = 0;
  for (qsizetype i = from; i < text.size(); ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) break;
    // Below 2^60, times 16 plus 15 still fits in 64 bits; from there on further digits are
    // skipped.
    value = value >= kLimit ? value : value * 16 + static_cast<uint64_t>(digit);
  }
  return static_cast<double>(value);
}

// Clamped while still 64 bits wide, so narrowing to int cannot change the value: "300" gives 255
// and "-5" gives 0.
int Component(const QString& text) {
  return static_cast<int>(std::clamp<int64_t>(Numbers::ToInt64(Val(text)), 0, 255));
}

}  // namespace

double Val(const QString& text) {
  qsizetype start = 0;
  while (start < text.size() && text[start] == QLatin1Char(' ')) ++start;
  if (text.size() - start >= 2 && text[start] == QLatin1Char('&') && text[start + 1].toLower() == QLatin1Char('h'))
    return ReadHex(text, start + 2);
  return Numbers::Val(text);
}

bool HasColorPrefix(const QString& text) {
  return text.size() >= 2 && text[0] == QLatin1Char('&') && text[1].toLower() == QLatin1Char('c');
}

QColor ColorFromHexText(const QString& text) {
  // Without this check mid would return short or empty pairs, and a cut-off text would pass as a
  // different colour.
  if (text.size() < 8)
    throw OutOfBoundsException(QStringLiteral("colour text too short: ") + text);
  // "&cFF8000" gives the pairs FF, 80 and 00, hence 255, 128, 0.
  const auto pair = [&](qsizetype at) { return Component(QStringLiteral("&h") + text.mid(at, 2)); };
  return QColor(pair(2), pair(4), pair(6));
}

QColor ColorFromFields(const QString& text) {
  const QStringList fields = text.split(QLatin1Char(','));
  const auto field = [&](qsizetype i) { return i < fields.size() ? Component(fields[i]) : 0; };
  return QColor(field(0), field(1), field(2));
}

}  // namespace StyleVal
