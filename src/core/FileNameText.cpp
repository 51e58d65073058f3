#include "core/FileNameText.h"

#include <QChar>
#include <algorithm>

namespace FileNameText {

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

// Whether the character at i is a kept byte, not half of a pair.
bool KeptAt(const QString& text, qsizetype i) {
  return IsKeptByte(text.at(i).unicode()) && !(i > 0 && text.at(i - 1).isHighSurrogate());
}

}  // namespace

QString Text(std::string_view bytes) {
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

std::optional<std::string> Bytes(const QString& text) {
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
  for (qsizetype i = 0; i < shown.size(); ++i)
    if (KeptAt(text, i)) shown[i] = QChar::ReplacementCharacter;
  return shown;
}

bool HasKeptBytes(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i)
    if (KeptAt(text, i)) return true;
  return false;
}

QString Editable(const std::filesystem::path& item) {
  const std::filesystem::path name = item.has_filename() ? item.filename() : item.parent_path().filename();
  return Shown(Text(name.native()));
}

QString Edited(const QString& text, const QString& edited) {
  // Shown keeps every position, so the shown form and the text line up character for character.
  const QString shown = Shown(text);
  const qsizetype most = std::min(shown.size(), edited.size());
  qsizetype head = 0;
  while (head < most && shown.at(head) == edited.at(head)) ++head;
  qsizetype tail = 0;
  while (tail < most - head && shown.at(shown.size() - 1 - tail) == edited.at(edited.size() - 1 - tail)) ++tail;
  return text.left(head) + edited.mid(head, edited.size() - head - tail) + text.right(tail);
}

QString Edited(const QString& text, const QString& edited, qsizetype editEnd) {
  const QString shown = Shown(text);
  if (editEnd < 0 || editEnd > edited.size()) return Edited(text, edited);
  const qsizetype tail = edited.size() - editEnd;
  if (tail > shown.size() || QStringView(edited).mid(editEnd) != QStringView(shown).right(tail)) return Edited(text, edited);
  // The head is what the edit left before it: matched no further than the cursor, nor into the tail.
  const qsizetype most = std::min(editEnd, shown.size() - tail);
  qsizetype head = 0;
  while (head < most && shown.at(head) == edited.at(head)) ++head;
  return text.left(head) + edited.mid(head, editEnd - head) + text.right(tail);
}

std::filesystem::path Chosen(const QString& chosen, const std::filesystem::path& folder, const QString& suggested) {
  if (chosen.isEmpty()) return {};
  const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
  const QString folderText = slash < 0 ? QString() : chosen.left(slash == 0 ? 1 : slash);
  const QString name = chosen.mid(slash + 1);
  // The dialog shows a folder the way every other text of a path does (UTF-8, U+FFFD for a byte
  // that is not): the folder it was opened on comes back as that text.
  std::string folderBytes = folder.lexically_normal().native();
  while (folderBytes.size() > 1 && folderBytes.back() == '/') folderBytes.pop_back();
  std::filesystem::path where(folderBytes);
  if (folderBytes.empty() || folderText != Shown(Text(folderBytes))) where = std::filesystem::path(folderText.toStdString());
  const QString nameText = suggested.isEmpty() ? name : Edited(suggested, name);
  const std::string nameBytes = Bytes(nameText).value_or(name.toStdString());
  if (where.empty()) return std::filesystem::path(nameBytes);
  return where / nameBytes;
}

}  // namespace FileNameText
