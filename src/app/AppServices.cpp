/*
 * Supplies the fallback bodies of the shell's service commands: each one only logs the service and
 * the command that was asked for, then returns normally, so a subclass must override it to do
 * anything.
 */
#include "app/AppServices.h"

#include "viewer/ViewerServices.h"

namespace {

void LogMissing(const char* service, const char* what) {
  LogMissingService(QString::fromLatin1(service), QString::fromLatin1(what));
}

}  // namespace

void PrefsService::ShowPreferences() { LogMissing("PrefsService", "ShowPreferences"); }

void ReportsService::SendComment() { LogMissing("ReportsService", "SendComment"); }

void ReportsService::CheckVersion() { LogMissing("ReportsService", "CheckVersion"); }

void ReportsService::ShowMemoryWindow() { LogMissing("ReportsService", "ShowMemoryWindow"); }

void SandboxService::OpenSandbox() { LogMissing("SandboxService", "OpenSandbox"); }
