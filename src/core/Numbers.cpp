/*
 * Turns doubles into text shaped by a pattern, reads doubles back from text, and converts doubles
 * to integers with the out-of-range cases handled before the cast. Format works on decimal digit
 * strings rather than binary arithmetic: the magnitude is split at its point, rounded as text,
 * trimmed and padded to the pattern, grouped, and given its sign last. Val marks out the numeric
 * prefix by hand and leaves the conversion to std::from_chars, so no locale plays a part.
 */
#include "core/Numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace Numbers {
namespace {

// The exact shortest decimal digits of |value| split at the decimal point ("1234", "5678").
void DecimalDigits(double value, std::string& intPart, std::string& fracPart) {
  char buf[64];
  // The shortest digits that read back as the same double are what gets rounded, so 1.005 to two
  // places gives 1.01 although its binary value lies slightly below 1.005. The sign is dropped
  // here and restored by Format.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
  std::string text(buf, res.ptr);
  const auto dot = text.find('.');
  intPart = dot == std::string::npos ? text : text.substr(0, dot);
  fracPart = dot == std::string::npos ? std::string() : text.substr(dot + 1);
}

// Rounds the decimal digits to `decimals` places, halves away from zero (on the magnitude).
void RoundDigits(std::string& intPart, std::string& fracPart, size_t decimals) {
  if (fracPart.size() <= decimals) {
    fracPart.append(decimals - fracPart.size(), '0');
    return;
  }
  const bool up = fracPart[decimals] >= '5';
  fracPart.resize(decimals);
  if (!up) return;
  // Both parts are joined so that a carry can cross the decimal point: 9.996 to two places becomes
  // "999", then "000", gains a leading 1 and splits again into "10" and "00".
  std::string all = intPart + fracPart;
  int i = static_cast<int>(all.size()) - 1;
  for (; i >= 0; --i) {
    if (all[i] == '9') {
      all[i] = '0';
    } else {
      ++all[i];
      break;
    }
  }
  if (i < 0) all.insert(all.begin(), '1');
  intPart = all.substr(0, all.size() - decimals);
  fracPart = all.substr(all.size() - decimals);
}

}  // namespace

QString Format(double value, const QString& pattern) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");

  QString body = pattern;
  bool showPlus = false;
  if (body.startsWith(QLatin1Char('+'))) {
    showPlus = true;
    body.remove(0, 1);
  }
  const int dot = body.indexOf(QLatin1Char('.'));
  const QString intPattern = dot < 0 ? body : body.left(dot);
  const QString fracPattern = dot < 0 ? QString() : body.mid(dot + 1);

  int minIntDigits = 0;
  bool grouping = false;
  for (QChar c : intPattern) {
    if (c == QLatin1Char('0')) ++minIntDigits;
    if (c == QLatin1Char(',')) grouping = true;
  }
  size_t decimals = 0, requiredDecimals = 0;
  for (QChar c : fracPattern) {
    if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      ++decimals;
      // Holds the position of the last "0", so a "#" before it is required too: ".#0" keeps two
      // decimals, ".0#" only one.
      if (c == QLatin1Char('0')) requiredDecimals = decimals;
    }
  }

  std::string intPart, fracPart;
  DecimalDigits(value, intPart, fracPart);
  RoundDigits(intPart, fracPart, decimals);

  // Drop optional trailing decimals that are zero.
  while (fracPart.size() > requiredDecimals && fracPart.back() == '0') fracPart.pop_back();

  // Integer digits: strip leading zeros, then pad to the count of "0"s.
  size_t firstNonZero = intPart.find_first_not_of('0');
  intPart = firstNonZero == std::string::npos ? std::string() : intPart.substr(firstNonZero);
  if (intPart.size() < static_cast<size_t>(minIntDigits))
    intPart.insert(0, static_cast<size_t>(minIntDigits) - intPart.size(), '0');

  // Judged on the rounded digits, so -0.001 under "0.00" gives "0.00" without a minus.
  const bool isZero = intPart.find_first_not_of('0') == std::string::npos &&
                      fracPart.find_first_not_of('0') == std::string::npos;

  std::string grouped;
  if (grouping && !intPart.empty()) {
    const size_t n = intPart.size();
    for (size_t i = 0; i < n; ++i) {
      // A comma goes wherever the digits still to come are a multiple of three: 1234567 gets one
      // before the 2 and one before the 5.
      if (i > 0 && (n - i) % 3 == 0) grouped += ',';
      grouped += intPart[i];
    }
  } else {
    grouped = intPart;
  }

  QString result = QString::fromLatin1(grouped.data(), static_cast<qsizetype>(grouped.size()));
  if (!fracPart.empty())
    result += QLatin1Char('.') +
              QString::fromLatin1(fracPart.data(), static_cast<qsizetype>(fracPart.size()));
  if (result.isEmpty()) result = QStringLiteral("0");

  if (!isZero) {
    if (value < 0)
      result.prepend(QLatin1Char('-'));
    else if (showPlus)
      result.prepend(QLatin1Char('+'));
  }
  return result;
}

double Val(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  const char* p = bytes.constData();
  const char* end = p + bytes.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  const char* start = p;
  if (p < end && (*p == '+' || *p == '-')) ++p;
  const char* digitsStart = p;
  while (p < end && *p >= '0' && *p <= '9') ++p;
  bool anyDigit = p > digitsStart;
  if (p < end && *p == '.') {
    ++p;
    const char* fracStart = p;
    while (p < end && *p >= '0' && *p <= '9') ++p;
    // Digits on either side of the point are enough, so "5." and ".5" are numbers while "." or "-"
    // alone gives 0.
    anyDigit = anyDigit || p > fracStart;
  }
  if (!anyDigit) return 0.0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* expStart = p;
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char* expDigits = p;
    while (p < end && *p >= '0' && *p <= '9') ++p;
    if (p == expDigits) p = expStart;  // "1e" reads as 1
  }
  std::string number(start, p);
  // std::from_chars accepts a leading minus but not a plus.
  if (!number.empty() && number[0] == '+') number.erase(0, 1);
  double result = 0.0;
  auto res = std::from_chars(number.data(), number.data() + number.size(), result);
  if (res.ec == std::errc::result_out_of_range)
    return number[0] == '-' ? -std::numeric_limits<double>::infinity()
                            : std::numeric_limits<double>::infinity();
  return res.ec == std::errc() ? result : 0.0;
}

int64_t ToInt64(double value) {
  if (std::isnan(value)) return 0;
  // As a double this limit rounds up to 2^63, the first value that no longer fits, so the test
  // must include equality; casting it would be undefined.
  if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

int32_t ToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace Numbers
