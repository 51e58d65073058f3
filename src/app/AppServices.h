#pragma once
// The services through which the application shell reaches libraries built after it
// (preferences, reports, sandbox), in the form of the viewer's services (viewer/ViewerServices.h):
// the class's own members are the "unavailable" default, which writes a log row under the
// service's name; IsAvailable() is false until the library installs its subclass from its
// registration. The application's command of a service is enabled only while it is available.
// Main thread only.
#include "core/ServiceSlot.h"

// The preferences window (prefs).
class PrefsService : public InstallableService<PrefsService> {
 public:
  virtual ~PrefsService() = default;
  virtual bool IsAvailable() const { return false; }
  // Shows the preferences window. Default: a log row.
  virtual void ShowPreferences();
};

// Error and comment reports, the update check and the memory checker (reports).
class ReportsService : public InstallableService<ReportsService> {
 public:
  virtual ~ReportsService() = default;
  virtual bool IsAvailable() const { return false; }
  // Each command's own availability: the library may offer its windows one by one. Default:
  // IsAvailable().
  virtual bool CommentAvailable() const { return IsAvailable(); }
  virtual bool VersionCheckAvailable() const { return IsAvailable(); }
  virtual bool MemoryWindowAvailable() const { return IsAvailable(); }
  // The comment dialog. Default: a log row.
  virtual void SendComment();
  // Checks for a newer version now. Default: a log row.
  virtual void CheckVersion();
  // The memory checker window. Default: a log row.
  virtual void ShowMemoryWindow();
  // Start-up and save steps of the system report and of the update check.
  virtual void InitSystemReport() {}
  virtual void SaveSystemRepoert() {}
  virtual void InitVerCheckMng() {}
  virtual void SaveVerCheckMng() {}
};

// The about box's error-report default (reports keeps it in the preferences).
class ReportDefaultService : public InstallableService<ReportDefaultService> {
 public:
  virtual ~ReportDefaultService() = default;
  virtual bool IsAvailable() const { return false; }
  // Whether error reports are sent by default. Default: true.
  virtual bool SendErrAsDefault() const { return true; }
  // Stores a changed default. Default: nothing is stored.
  virtual void SetSendErrAsDefault(bool) {}
};

// The developer sandbox (sandbox).
class SandboxService : public InstallableService<SandboxService> {
 public:
  virtual ~SandboxService() = default;
  virtual bool IsAvailable() const { return false; }
  // The sandbox launcher. Default: a log row.
  virtual void OpenSandbox();
};
