/*
 * Turns an item's URL text and its two identity numbers into one byte string, and back. Parse cuts
 * the string at its first line feed, decodes the URL half to raw path bytes, encodes those again
 * to compare with what came in, and only then reads the numbers. Every refusal is an empty
 * optional without a log entry; AliasMng does the logging.
 */
#include "osbridge/AliasRecord.h"

#include "osbridge/FileFacts.h"

#include <string>

namespace AliasRecord {
namespace {

constexpr char kScheme[] = "file://";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The path bytes of the URL text after "file://"; nothing for a malformed escape or a NUL.
std::optional<std::string> Unescape(const QByteArray& encoded) {
  std::string path;
  path.reserve(static_cast<size_t>(encoded.size()));
  for (qsizetype i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c != '%') {
      path += c;
      continue;
    }
    // Both hex digits must lie inside the text: "%4" at the end is refused, "%41" there passes.
    if (i + 2 >= encoded.size()) return std::nullopt;
    const int high = HexValue(encoded[i + 1]);
    const int low = HexValue(encoded[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const char byte = static_cast<char>(high * 16 + low);
    if (byte == '\0') return std::nullopt;
    path += byte;
    i += 2;
  }
  return path;
}

// A plain unsigned decimal number that fits in 64 bits.
std::optional<uint64_t> ParseDecimal(const QByteArray& digits) {
  if (digits.isEmpty() || digits.size() > 20) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, as unsigned overflow would wrap silently: after
    // 1844674407370955161 a last digit 5 still fits, a 6 does not.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

QByteArray Format(const QString& url, uint64_t dev, uint64_t ino) {
  return url.toLatin1() + '\n' + QByteArray::number(dev) + ':' + QByteArray::number(ino);
}

std::optional<Record> Parse(const QByteArray& alias) {
  if (alias.size() > kMaxBytes || !alias.startsWith(kScheme)) return std::nullopt;
  const qsizetype lineFeed = alias.indexOf('\n');
  if (lineFeed < 0) return std::nullopt;
  const QByteArray url = alias.left(lineFeed);
  // A second line feed stays in this half, where ParseDecimal refuses it as a non-digit.
  const QByteArray ids = alias.mid(lineFeed + 1);

  const auto path = Unescape(url.mid(qsizetype(sizeof kScheme) - 1));
  if (!path || path->empty() || path->front() != '/') return std::nullopt;
  // The encoder is the one definition of the form: only its exact output is accepted.
  if (FileFacts::URLPath(*path).toLatin1() != url) return std::nullopt;

  const qsizetype colon = ids.indexOf(':');
  if (colon < 0) return std::nullopt;
  const auto dev = ParseDecimal(ids.left(colon));
  const auto ino = ParseDecimal(ids.mid(colon + 1));
  if (!dev || !ino) return std::nullopt;
  return Record{*path, *dev, *ino};
}

}  // namespace AliasRecord
