#pragma once
// The system report: the texts that describe the running application and an exception, the
// posting of error reports and comments to the maker's service (only after the user chose to
// send them in one of the two dialogs), and the setting whether error reports are sent by
// default, kept in the application preferences as the signed dictionary "OrvelSystemReport".
// Main thread only.
#include "app/AppServices.h"
#include "core/ServiceSlot.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>

class AppReportSocket;
class QPlainTextEdit;

namespace OrvelSystemReport {

// The default for sending error reports; False until InitSystemReport ran.
bool ShouldSendErrAsDefault();
void SetShouldSendErrAsDefault(bool value);

// Reads the default from the preferences: none, or a dictionary that is not the report's own,
// gives True; the report's own dictionary without the key leaves the value as it is.
void InitSystemReport();
// Stores the report's dictionary in the preferences; with save True also writes the file.
void SaveSystemRepoert(bool save);

// The application information: version, long version and system version, one line each,
// joined by CR.
QString GetAppInfo();
QString AppInfoText(const QString& shortVersion, const QString& longVersion, const QString& osVersion);

// The report of an exception: its type, message and stack, then its chain of causes.
QString GetExceptionReport(const std::exception& e);
QString GetExceptionReport(const std::exception_ptr& e);

// text with the user's home folder written "~": a report never carries the home folder's path
// (nor the user name in it). The folder counts, by $HOME and by its real path, wherever it starts
// (whatever comes before it), followed by nothing that could continue a folder name. A word with
// percent escapes is looked at decoded, and sent decoded when it holds the home.
QString HomeHidden(const QString& text);

// Post an error report or a comment to the report endpoint, with the home folder hidden; with
// no report address, nothing is posted and the user is told (no socket is made); the answer comes later in a
// message box. Each replaces the previous socket (Socket()). Both answer the new socket's
// IsSent (false: the post has only started).
bool SendErrReport(const QString& msg);
bool SendCommentReport(const QString& msg);
// The socket of the most recent report; null before the first.
std::shared_ptr<AppReportSocket> Socket();

// The text of a dialog's text area with CR line ends, as every report text has them (the area
// itself turns them into LF).
QString CrText(const QPlainTextEdit* area);

// The texts of the message boxes.
QString ErrReportSentText();
QString ErrReportFailedText();
QString CommentSentText();
QString CommentFailedText();

// The exception dialog for e; true when the user chose Quit. While it is open, a further
// exception gets no dialog of its own and answers false (Continue).
bool OpenExceptionWindow(const std::exception_ptr& e);
// The comment dialog; returns when it has closed.
void OpenCommentWindow();

// Quits with exitCode through exitFn once the running post (if any) has its answer, or after
// waitMs; with no post at once.
void QuitAfterPost(int exitCode, int waitMs, const std::function<void(int)>& exitFn);

// The about window's access to the default: a change is stored in the preferences.
class SendDefaultService : public ReportDefaultService {
 public:
  bool IsAvailable() const override { return true; }
  bool SendErrAsDefault() const override;
  void SetSendErrAsDefault(bool value) override;
};

// The comment command, the memory window, the update check and the start-up and save steps.
class SystemReportService : public ReportsService {
 public:
  bool IsAvailable() const override { return true; }
  bool CommentAvailable() const override { return true; }
  bool VersionCheckAvailable() const override { return true; }
  bool MemoryWindowAvailable() const override { return true; }
  // The comment dialog; without a report address, the box saying so instead.
  void SendComment() override;
  // Shows the memory checker window, made anew when none is open, in front.
  void ShowMemoryWindow() override;
  void InitSystemReport() override { OrvelSystemReport::InitSystemReport(); }
  void SaveSystemRepoert() override { OrvelSystemReport::SaveSystemRepoert(false); }
  void CheckVersion() override;
  void InitVerCheckMng() override;
  void SaveVerCheckMng() override;
};

// Installs the two services, the update check's access for the preferences window, the
// exception report hook and the quit hook that lets a report post finish; the scope undoes all
// of it.
ServiceScope Install();
// Install for the run (start-up registration).
void Register();

}  // namespace OrvelSystemReport
