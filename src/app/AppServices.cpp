#include "app/AppServices.h"

#include "viewer/ViewerServices.h"

void PrefsService::ShowPreferences() { LogMissingService(QStringLiteral("PrefsService"), QStringLiteral("ShowPreferences")); }

void ReportsService::SendComment() { LogMissingService(QStringLiteral("ReportsService"), QStringLiteral("SendComment")); }

void ReportsService::CheckVersion() { LogMissingService(QStringLiteral("ReportsService"), QStringLiteral("CheckVersion")); }

void ReportsService::ShowMemoryWindow() {
  LogMissingService(QStringLiteral("ReportsService"), QStringLiteral("ShowMemoryWindow"));
}

void SandboxService::OpenSandbox() { LogMissingService(QStringLiteral("SandboxService"), QStringLiteral("OpenSandbox")); }
