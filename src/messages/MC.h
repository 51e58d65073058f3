#pragma once
// The message catalogue: every text the user sees, by key. Each key has one accessor of the
// same name returning the installed translation of "MC." + name, else the Japanese default.
// Holds no state of its own (Qt keeps the installed translators); accessors and FillMsg may be
// called from any thread.
#include <QString>
#include <QStringList>
#include <concepts>
#include <vector>

class QLocale;

namespace MC {

// `lang` is accepted for the callers' sake and otherwise unused: every caller passes "", and the
// translators installed in the application decide the language.
#define MC_KEY(Name, Default) QString Name(const QString& lang = {});
#include "messages/MCKeys.def"
#undef MC_KEY

struct KeyInfo {
  const char* name;     // the accessor's name, e.g. "Msg_Fail"
  QString lookupKey;    // "MC." + name
  QString defaultText;  // the Japanese default
};

// Every key in catalogue order (tests and translation tooling).
const std::vector<KeyInfo>& AllKeys();

// Loads "orvel_<lang>.qm" from `folder` for the first of the UI languages of `locale` that has
// such a file, and installs it in the application. A translator installed by an earlier call is
// removed first, so switching to a language without a file falls back to the defaults. Returns
// true when a translation is installed. Main thread only, with a QCoreApplication alive; the
// translator lives as long as the application.
bool InstallTranslations(const QString& folder, const QLocale& locale);

// Loads Qt's own translations ("qt_<lang>.qm" from `folder`, empty: Qt's translations folder)
// for the language the catalogue's texts are in (LANG()), so that Qt's dialogs speak it, and
// installs them in the application in place of any installed before. Returns true when they
// were found and installed. Main thread only, with a QCoreApplication alive.
bool InstallQtTranslations(const QString& folder = {});

// Puts the arguments into the numbered placeholders "<n:label>" of a template in one
// left-to-right scan: "<n:...>" with 1 <= n <= args.size() becomes args[n-1], taken literally
// (never scanned again); "<:...>" is removed; anything else (0, a leading zero, a number beyond
// the arguments, no closing ">") stays as written. The label runs to the first ">".
QString FillMsg(const QString& tmpl, const QStringList& args = {});

// FillMsg(text, "a", name): arguments must already be texts (format numbers in decimal first).
template <typename... Args>
  requires(std::convertible_to<const Args&, QString> && ...)
QString FillMsg(const QString& tmpl, const QString& first, const Args&... rest) {
  return FillMsg(tmpl, QStringList{first, rest...});
}

}  // namespace MC
