#include "reports/ServiceEndpoints.h"

#include "core/AppPref.h"
#include "core/ErrMng.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QPointer>

namespace ServiceEndpoints {

QString BaseUrlKey() { return QStringLiteral("OrvelService:BaseURL"); }
QString DefaultBaseUrl() { return QStringLiteral("https://example.org"); }

QNetworkAccessManager* Network() {
  static QPointer<QNetworkAccessManager> manager;
  if (!manager) manager = new QNetworkAccessManager(QCoreApplication::instance());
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
  const QString text = AppPref::AppPref_GetPref(BaseUrlKey()).trimmed();
  QUrl base(text, QUrl::StrictMode);
  if (!IsAcceptedBase(base)) {
    // Scheme and host only: a rejected address may carry a user name or a password.
    ErrMng::LogError(QStringLiteral("OrvelService"),
                     QStringLiteral("base address not accepted (scheme \"") + base.scheme() +
                         QStringLiteral("\", host \"") + base.host() + QStringLiteral("\"); using ") +
                         DefaultBaseUrl());
    base = QUrl(DefaultBaseUrl());
  }
  QString basePath = base.path();
  while (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
  base.setPath(basePath + path);
  return base;
}

}  // namespace ServiceEndpoints
