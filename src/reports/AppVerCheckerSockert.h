#pragma once
// The socket of one update check: sends the GET, shows the progress window while a check the
// user started waits, and hands the first answer to its checker. The checker owns the socket and
// the socket holds it weakly; the request in flight keeps the checker alive until its reply is
// done with, so a check whose reply never finishes goes with the reply (the network manager
// deletes it at the latest). Every failure (no connection, refused certificate, 30 s without
// data, a reply over 64 KiB) ends as an error number. When the application quits, the checks
// still waiting are cancelled (CancelAll): nothing of them outlives the quit. Main thread only.
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <array>
#include <memory>

class AppVerChecker;
class QNetworkReply;
class WinVerCheckChecking;

class AppVerCheckerSockert {
 public:
  // Replies larger than this are cut off as failures.
  static constexpr qint64 kMaxReplyBytes = 64 * 1024;

  AppVerCheckerSockert(std::shared_ptr<AppVerChecker> checker, const QUrl& url, const QString& verDigits,
                       bool showProgress);
  ~AppVerCheckerSockert();
  AppVerCheckerSockert(const AppVerCheckerSockert&) = delete;
  AppVerCheckerSockert& operator=(const AppVerCheckerSockert&) = delete;

  // Ends every check still waiting for its reply: the request is aborted and deleted, the
  // progress window closes, nothing is told, and the checks go unless someone else holds them.
  // Runs when the application is about to quit.
  static void CancelAll();

  // The progress window while it is open; null otherwise.
  WinVerCheckChecking* CheckingWindow() const { return checkingWindow_.get(); }

 private:
  void Finished();
  void OnResp(bool isError, const QString& text, int httpStatus);
  // Ends this check's request without an answer; the socket may be gone when it returns.
  void Cancel();
  // Drops the handlers, aborts the request and deletes its reply. Takes copies: dropping the
  // handlers may take the socket with them.
  static void Abandon(QNetworkReply* reply, std::array<QMetaObject::Connection, 2> handlers);

  std::weak_ptr<AppVerChecker> parentChecker_;
  std::unique_ptr<WinVerCheckChecking> checkingWindow_;
  QPointer<QNetworkReply> reply_;
  // The download progress and finished handlers on reply_.
  std::array<QMetaObject::Connection, 2> handlers_;
  bool tooLarge_ = false;
};
