#pragma once
// The addresses of the maker's web service. Their base is the preference text
// "OrvelService:BaseURL"; only https with a host is accepted (plain http only to the loopback
// host, for tests); anything else is logged under "OrvelService" and the built-in default used.
// Main thread (reads the preferences).
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace ServiceEndpoints {

// The preference key of the base address and its default.
QString BaseUrlKey();
QString DefaultBaseUrl();

// The base address in use followed by path (which starts with "/"), e.g. Url("/cgi/report.cgi").
QUrl Url(const QString& path);

// The program's one network access manager, owned by the application object.
QNetworkAccessManager* Network();

// Whether base may carry the service's traffic: https with a host, or http to 127.0.0.0/8 or ::1.
bool IsAcceptedBase(const QUrl& base);

}  // namespace ServiceEndpoints
