#pragma once
// The file URL of a path, as the thumbnail cache keys it and the desktop's services read it.
// Header-only: the thumbnail plug-in encodes the same URLs without linking the program's
// libraries.
#include <QString>

#include <filesystem>
#include <system_error>

namespace FileUrl {

// The bytes a file URL carries as they are.
inline bool IsUnreservedByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

// "file://" + the absolute path's bytes, each byte outside A-Z a-z 0-9 - . _ ~ / written as %XX
// (upper-case hex), so a name that is not UTF-8 survives. "" for nil.
inline QString Of(const std::filesystem::path& item) {
  if (item.empty()) return {};
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(item, ec);
  if (ec) absolute = item;
  static constexpr char kHex[] = "0123456789ABCDEF";
  QString url = QStringLiteral("file://");
  for (unsigned char c : absolute.native()) {
    if (IsUnreservedByte(c)) {
      url += QLatin1Char(static_cast<char>(c));
    } else {
      url += QLatin1Char('%');
      url += QLatin1Char(kHex[c >> 4]);
      url += QLatin1Char(kHex[c & 0xF]);
    }
  }
  return url;
}

}  // namespace FileUrl
