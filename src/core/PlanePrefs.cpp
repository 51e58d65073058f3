/*
 * Reads and writes a text document of bracketed settings, held in memory as a dictionary plus a
 * few tag fields. The constructor runs Load, which checks the header line and hands each later
 * line to ReadLine; that sorts it into PrefDict or a tag field. Changes stay in memory until Save
 * writes the text out anew. ReadWhole ties the loading steps together: Load sets it and ReadLine
 * can clear it.
 */
#include "core/PlanePrefs.h"

#include "core/ErrMng.h"
#include "core/Numbers.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {

const QString kPrefsHeader = QStringLiteral("!Format=[PlanePrefs]");
const QString kPrefsSender = QStringLiteral("PlanePrefs");

int64_t LeadingInteger(const QString& text) { return Numbers::ToInt64(Numbers::Val(text)); }

}  // namespace

PlanePrefs::PlanePrefs() : PlanePrefs(std::filesystem::path()) {}

PlanePrefs::PlanePrefs(const std::filesystem::path& file) : PrefDict(Dictionary::Create()), PrefFile(file) {
  if (!file.empty()) Load();
}

void PlanePrefs::Load() {
  const std::optional<QByteArray> bytes = TextFileIO::ReadAll(PrefFile);
  if (!bytes) return;
  // A file for which ReadAll gives nothing has already returned with the flag still true; from
  // here it is false until the header is accepted.
  ReadWhole = false;
  // Like a text stream: UTF-8, a leading byte-order mark skipped.
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder(*bytes);
  // CR, LF and CR LF each end one line.
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  const QStringList lines = text.split(lineEnd);

  // split gives at least one piece even for empty text, so first() has a line to return.
  QString header = lines.first();
  header.remove(QLatin1Char(' '));
  if (header.compare(kPrefsHeader, Qt::CaseInsensitive) != 0) return;
  ReadWhole = true;
  for (qsizetype i = 1; i < lines.size(); ++i) ReadLine(lines[i]);
  // Done after the last line because !DocumentVersion may come anywhere below the header.
  if (CompVersion == 0) CompVersion = Version;
}

void PlanePrefs::ReadLine(QString line) {
  line.replace(QLatin1Char('\t'), QLatin1Char(' '));
  qsizetype start = 0;
  while (start < line.size() && line[start] == QLatin1Char(' ')) ++start;
  qsizetype end = line.size();
  while (end > start && line[end - 1] == QLatin1Char(' ')) --end;
  if (start == end || line[start] == QLatin1Char('%')) return;

  // Lines that are not "key=[value]" are skipped; Save never writes them.
  const qsizetype equals = line.indexOf(QLatin1Char('='), start);
  // The first bracket opens the value and the line's last character must close it, so my key =
  // [a]b] gives the key mykey and the value a]b.
  const qsizetype bracket = line.indexOf(QLatin1Char('['), start);
  if (equals < 0 || bracket < 0 || line[end - 1] != QLatin1Char(']')) {
    ReadWhole = false;
    return;
  }
  QString key = line.mid(start, equals - start);
  key.remove(QLatin1Char(' '));
  const QString value = line.mid(bracket + 1, end - 1 - (bracket + 1));

  if (line[start] != QLatin1Char('!')) {
    PrefDict->SetValue(Variant(key), Variant(value));
  } else if (key.compare(QLatin1String("!DocumentName"), Qt::CaseInsensitive) == 0) {
    Name = value;
  } else if (key.compare(QLatin1String("!DocumentVersion"), Qt::CaseInsensitive) == 0) {
    Version = LeadingInteger(value);
  } else if (key.compare(QLatin1String("!CompVersion"), Qt::CaseInsensitive) == 0) {
    CompVersion = LeadingInteger(value);
  } else {
    // An unknown tag is only logged; ReadWhole stays as it is.
    ErrMng::LogError(kPrefsSender, QStringLiteral("invalid tag : ") + key + QLatin1Char('=') + value);
  }
}

void PlanePrefs::SetPrefWithKey(const QString& value, const QString& key) {
  PrefDict->SetValue(Variant(key), Variant(value));
}

QString PlanePrefs::GetPrefForKey(const QString& key) const {
  return PrefDict->Lookup(Variant(key), Variant()).ToString();
}

bool PlanePrefs::HasKey(const QString& key) const { return PrefDict->HasKey(Variant(key)); }

int64_t PlanePrefs::Count() const { return PrefDict->Count(); }

QString PlanePrefs::GetKeyAtIndex(int64_t index) const {
  return index >= 0 && index < Count() ? PrefDict->Key(index).ToString() : QString();
}

// A new dictionary replaces the old one, so whoever still holds the former PrefDict pointer keeps
// the old pairs.
void PlanePrefs::DeleteAll() { PrefDict = Dictionary::Create(); }

void PlanePrefs::Save() {
  if (PrefFile.empty()) return;
  // The header goes first because Load accepts it on no other line.
  QString text = kPrefsHeader + QLatin1Char('\n');
  text += QStringLiteral("!DocumentName=[") + Name + QStringLiteral("]\n");
  text += QStringLiteral("!DocumentVersion=[") + QString::number(Version) + QStringLiteral("]\n");
  text += MC::Msg_PlanePref_Comment() + QLatin1Char('\n');
  for (int64_t i = 0; i < Count(); ++i) {
    const QString key = GetKeyAtIndex(i);
    text += key + QStringLiteral("=[") + GetPrefForKey(key) + QStringLiteral("]\n");
  }
  QString whyNot;
  if (!TextFileIO::WriteAtomic(PrefFile, text.toUtf8(), &whyNot))
    ErrMng::LogError(kPrefsSender, QStringLiteral("cannot save ") + TextFileIO::PathText(PrefFile) +
                                  QStringLiteral(": ") + whyNot);
}
