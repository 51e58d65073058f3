#include "messages/MC.h"

#include <QCoreApplication>

namespace MC {
namespace {

// A translation equal to the lookup key, or empty, means "no translation".
QString Lookup(const char* lookupKey, const char* defaultUtf8, const QString& /*lang*/) {
  if (QCoreApplication::instance()) {
    const QString translated = QCoreApplication::translate("MC", lookupKey);
    if (!translated.isEmpty() && translated != QLatin1String(lookupKey)) return translated;
  }
  return QString::fromUtf8(defaultUtf8);
}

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
    // "<" digits ":" label ">" — digits without a leading zero, or none at all.
    qsizetype j = i + 1;
    const qsizetype digitsStart = j;
    while (j < n && tmpl[j].isDigit() && tmpl[j].unicode() < 128) ++j;
    const qsizetype digitCount = j - digitsStart;
    const bool numberOk = digitCount == 0 || tmpl[digitsStart] != QLatin1Char('0');
    if (!numberOk || j >= n || tmpl[j] != QLatin1Char(':')) {
      out += c;
      ++i;
      continue;
    }
    const qsizetype close = tmpl.indexOf(QLatin1Char('>'), j + 1);
    if (close < 0) {
      out += c;
      ++i;
      continue;
    }
    if (digitCount == 0) {  // "<:label>" is always removed
      i = close + 1;
      continue;
    }
    bool ok = false;
    const qulonglong number = tmpl.mid(digitsStart, digitCount).toULongLong(&ok);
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
