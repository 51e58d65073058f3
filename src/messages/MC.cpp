#include "messages/MC.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QStringView>
#include <QTranslator>
#include <functional>
#include <mutex>

namespace MC {
namespace {

// Qt's translate() takes its own lock, so lookups are safe from worker threads. A translation
// equal to the lookup key, or empty, means "no translation".
QString Lookup(const char* lookupKey, const char* defaultUtf8, const QString& /*lang*/) {
  if (QCoreApplication::instance()) {
    const QString translated = QCoreApplication::translate("MC", lookupKey);
    if (!translated.isEmpty() && translated != QLatin1String(lookupKey)) return translated;
  }
  return QString::fromUtf8(defaultUtf8);
}

// The translator that InstallTranslations put in; owned by the application object.
std::mutex installedMutex;
QPointer<QTranslator> installed;
QPointer<QTranslator> installedQt;

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

#define MC_KEY(Name, Default) \
  QString Name(const QString& lang) { return Lookup("MC." #Name, Default, lang); }
#include "messages/MCKeys.def"
#undef MC_KEY

const std::vector<KeyInfo>& AllKeys() {
  static const std::vector<KeyInfo> keys = {
#define MC_KEY(Name, Default) \
  KeyInfo{#Name, QStringLiteral("MC." #Name), QString::fromUtf8(Default)},
#include "messages/MCKeys.def"
#undef MC_KEY
  };
  return keys;
}

namespace {

// Puts a translator that load fills in place of the one slot holds (removed even when the new
// one fails); false when there is no application or the translator cannot be loaded.
bool InstallInto(QPointer<QTranslator>& slot, const std::function<bool(QTranslator&)>& load) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  std::lock_guard lock(installedMutex);
  if (slot) {
    QCoreApplication::removeTranslator(slot);
    delete slot.data();
  }
  auto* translator = new QTranslator(app);
  if (!load(*translator) || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  slot = translator;
  return true;
}

}  // namespace

bool InstallTranslations(const QString& folder, const QLocale& locale) {
  return InstallInto(installed, [&](QTranslator& translator) {
    // Tries orvel_<lang>.qm for each of the locale's UI languages in order ("ja_JP", "ja", ...).
    return translator.load(locale, QStringLiteral("orvel"), QStringLiteral("_"), folder, QStringLiteral(".qm"));
  });
}

bool InstallQtTranslations(const QString& folder) {
  const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  // The language is the catalogue's, not the system's: a Japanese program on an English desktop
  // shows Japanese dialogs.
  const QString language = LANG();
  return InstallInto(installedQt, [&](QTranslator& translator) { return translator.load(QStringLiteral("qt_") + language, from); });
}

QString FillMsg(const QString& tmpl, const QStringList& args) {
  QString out;
  out.reserve(tmpl.size());
  const qsizetype n = tmpl.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = tmpl[i];
    if (c != QLatin1Char('<')) {
      out += c;
      ++i;
      continue;
    }
    // "<" digits ":" label ">", the digits without a leading zero, or none at all. Anything that
    // is no placeholder, or a number without an argument, is copied as written: the "<" goes
    // out and the scan resumes right after it.
    qsizetype j = i + 1;
    const qsizetype digitsStart = j;
    while (j < n && IsAsciiDigit(tmpl[j])) ++j;
    const qsizetype digitCount = j - digitsStart;
    const bool numberOk = digitCount == 0 || tmpl[digitsStart] != QLatin1Char('0');
    const qsizetype close =
        numberOk && j < n && tmpl[j] == QLatin1Char(':') ? tmpl.indexOf(QLatin1Char('>'), j + 1) : -1;
    if (close < 0) {
      out += c;
      ++i;
      continue;
    }
    if (digitCount == 0) {  // "<:label>" is always removed
      i = close + 1;
      continue;
    }
    bool ok = false;  // false too for a number beyond 64 bits
    const qulonglong number = QStringView(tmpl).mid(digitsStart, digitCount).toULongLong(&ok);
    if (ok && number >= 1 && number <= static_cast<qulonglong>(args.size())) {
      out += args[static_cast<qsizetype>(number - 1)];
      i = close + 1;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace MC
