#pragma once
// The message catalogue: every text the user sees, by key. Each key has one accessor of the
// same name returning the installed translation of "MC." + name, else the Japanese default.
// Stateless apart from Qt's installed translators; callable from any thread.
#include <QString>
#include <QStringList>
#include <vector>

namespace MC {

#define MC_KEY(Name, Default) QString Name(const QString& lang = {});
#include "messages/MCKeys.def"
#undef MC_KEY

struct KeyInfo {
  const char* name;        // the accessor's name, e.g. "Msg_Fail"
  QString lookupKey;       // "MC." + name
  QString defaultText;     // the Japanese default
};

// Every key in catalogue order (tests and translation tooling).
const std::vector<KeyInfo>& AllKeys();

// Puts the arguments into the numbered placeholders "<n:label>" of a template in one
// left-to-right scan: "<n:...>" with 1 <= n <= args.size() becomes args[n-1], taken literally
// (never scanned again); "<:...>" is removed; anything else stays as written.
QString FillMsg(const QString& tmpl, const QStringList& args);

template <typename... Args>
QString FillMsg(const QString& tmpl, const QString& first, const Args&... rest) {
  return FillMsg(tmpl, QStringList{first, QString(rest)...});
}

}  // namespace MC
