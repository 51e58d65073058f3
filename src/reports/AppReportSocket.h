#pragma once
// One report (an error report or a comment) posted as a form to the maker's service, with a
// message box that tells the user whether it arrived. One object serves one post; the post in
// flight keeps it alive until its reply is done with (the network manager deletes an unanswered
// one at the latest), so a replaced socket still finishes its post and its message. Delivered means a final HTTP status 200-299; anything else (an error page, no
// connection, a time-out, a refused certificate) shows the failure text. Main thread only.
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkReply;

class AppReportSocket : public std::enable_shared_from_this<AppReportSocket> {
 public:
  AppReportSocket(const QUrl& url, const QString& app, const QString& type, const QString& title,
                  const QString& msg);
  ~AppReportSocket();
  AppReportSocket(const AppReportSocket&) = delete;
  AppReportSocket& operator=(const AppReportSocket&) = delete;

  // Texts shown on delivery and on failure; empty shows nothing.
  void SetMessages(const QString& onSuccess, const QString& onError);

  // Starts the post and answers false at once; the outcome comes later (IsSent). An object
  // posts once: a second call does nothing.
  bool SendReport();
  // True once the post has been delivered.
  bool IsSent() const { return isPosted_ && isCompleted_; }
  bool IsPosted() const { return isPosted_; }
  // True while the post waits for its answer.
  bool IsRunning() const { return !reply_.isNull(); }
  // Runs the events until the post has its answer or timeoutMs have passed; true when it has.
  bool WaitUntilDone(int timeoutMs);

  // The form body: app, type, title, msg; UTF-8, percent-encoded except A-Z a-z 0-9 - . _ ~,
  // blanks as "+".
  QByteArray Body() const;
  const QUrl& Url() const { return url_; }

 private:
  void Finished();
  static QByteArray Encode(const QString& value);

  QUrl url_;
  QString app_;
  QString type_;
  QString title_;
  QString msg_;
  QString msgOnSuccess_;
  QString msgOnErr_;
  bool isPosted_ = false;
  bool isCompleted_ = false;
  QPointer<QNetworkReply> reply_;
};
