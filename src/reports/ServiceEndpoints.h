#pragma once
// The addresses of the report service (error reports, comments, the update check). Their base
// is the preference text "OrvelService:BaseURL", empty by default: the program has no service
// of its own and no window sets the address, so unless one is written there nothing is sent. Only https with a host is
// accepted (plain http only to a loopback address); anything else is logged under
// "OrvelService" and counts as no address. Main thread (reads the preferences, shows the box).
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace ServiceEndpoints {

// The preference key of the base address.
QString BaseUrlKey();

// Whether a usable base address is set (a rejected one is logged and is not).
bool HasBase();

// The base address in use followed by path (which starts with "/"), e.g. Url("/cgi/report.cgi");
// an empty address when none is usable (see HasBase).
QUrl Url(const QString& path);

// Tells the user that this build sends no reports (no address is set; nothing was sent).
void TellNoBase();

// The program's one network access manager, made on first use. It goes, with the requests still
// in flight, as the application object goes, before the object's children.
QNetworkAccessManager* Network();

// Whether base may carry the service's traffic: https with a host, or http to 127.0.0.0/8 or ::1.
bool IsAcceptedBase(const QUrl& base);

}  // namespace ServiceEndpoints
