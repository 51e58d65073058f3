#include "reports/ServiceEndpoints.h"

#include "core/AppPref.h"
#include "core/ErrMng.h"
#include "core/ModMessage.h"
#include "messages/MC.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QPointer>

namespace ServiceEndpoints {

namespace {

// The accepted base address; empty when none is set or the one set is not accepted.
QUrl Base() {
  const QString text = AppPref::AppPref_GetPref(BaseUrlKey()).trimmed();
  if (text.isEmpty()) return {};
  const QUrl base(text, QUrl::StrictMode);
  if (IsAcceptedBase(base)) return base;
  // Scheme and host only: a rejected address may carry a user name or a password.
  ErrMng::LogError(QStringLiteral("OrvelService"), QStringLiteral("base address not accepted (scheme \"") +
                                                       base.scheme() + QStringLiteral("\", host \"") + base.host() +
                                                       QStringLiteral("\"); nothing is sent"));
  return {};
}

QPointer<QNetworkAccessManager>& Manager() {
  static QPointer<QNetworkAccessManager> manager;
  return manager;
}

// Qt's HTTP thread, stopped while the application object is already half gone (as its child),
// is left with its connections and requests unfreed; stopped from a post routine, while the
// object is still whole, it frees them.
void DeleteManager() { delete Manager().data(); }

}  // namespace

QString BaseUrlKey() { return QStringLiteral("OrvelService:BaseURL"); }

bool HasBase() { return !Base().isEmpty(); }

void TellNoBase() {
  // No window sets the address: the box tells, and asks nothing of the user.
  ModMessage::Msg_ShowMessage(MC::Msg_Report_NoAddress(), MC::Msg_Report_NoAddressDet(), MC::OK(), QString(),
                              ModMessage::kInformationIcon);
}

QNetworkAccessManager* Network() {
  QPointer<QNetworkAccessManager>& manager = Manager();
  if (!manager) {
    manager = new QNetworkAccessManager(QCoreApplication::instance());
    qAddPostRoutine(&DeleteManager);
  }
  return manager;
}

bool IsAcceptedBase(const QUrl& base) {
  if (!base.isValid() || base.host().isEmpty()) return false;
  if (base.scheme() == QLatin1String("https")) return true;
  if (base.scheme() != QLatin1String("http")) return false;
  // Unencrypted only where nothing leaves the machine.
  const QHostAddress host(base.host());
  return !host.isNull() && host.isLoopback();
}

QUrl Url(const QString& path) {
  QUrl base = Base();
  if (base.isEmpty()) return {};
  QString basePath = base.path();
  while (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
  base.setPath(basePath + path);
  return base;
}

}  // namespace ServiceEndpoints
