/*
 * Sends one report as a form post and tells the user the outcome in a box. SendReport starts the
 * request, and the reply's finished signal leads to Finished, which judges the HTTP status. The
 * two share reply_: it is set while an answer is pending and cleared first thing in Finished, so
 * WaitUntilDone can read the end of the post from it. SetMessages has to come before the answer,
 * since the texts are read only then.
 */
#include "reports/AppReportSocket.h"

#include "core/ModMessage.h"
#include "messages/MC.h"
#include "reports/ServiceEndpoints.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

void ShowBox(const QString& text) {
  if (text.isEmpty()) return;
  ModMessage::Msg_ShowMessage(text, QString(), MC::OK(), QString(), ModMessage::kInformationIcon);
}

}  // namespace

AppReportSocket::AppReportSocket(const QUrl& url, const QString& app, const QString& type, const QString& title,
                                 const QString& msg)
    : url_(url), app_(app), type_(type), title_(title), msg_(msg) {}

AppReportSocket::~AppReportSocket() {
  if (reply_) reply_->disconnect();
}

void AppReportSocket::SetMessages(const QString& onSuccess, const QString& onError) {
  msgOnSuccess_ = onSuccess;
  msgOnErr_ = onError;
}

QByteArray AppReportSocket::Encode(const QString& value) {
  // A typed percent sign is already "%25" here, so "%20" can only be a blank: "a b+c" becomes
  // "a+b%2Bc".
  return QUrl::toPercentEncoding(value).replace("%20", "+");
}

QByteArray AppReportSocket::Body() const {
  return "app=" + Encode(app_) + "&type=" + Encode(type_) + "&title=" + Encode(title_) + "&msg=" + Encode(msg_);
}

bool AppReportSocket::SendReport() {
  if (isPosted_) return false;
  QNetworkRequest request(url_);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
  request.setTransferTimeout(30000);
  isPosted_ = true;
  reply_ = ServiceEndpoints::Network()->post(request, Body());
  // The connection holds the object: it lives while the reply does, and no longer.
  QObject::connect(reply_.data(), &QNetworkReply::finished, reply_.data(),
                   [this, keep = shared_from_this()] { Finished(); });
  return false;
}

void AppReportSocket::Finished() {
  QNetworkReply* reply = reply_.data();
  reply_.clear();
  // Without an HTTP answer the attribute is empty and toInt gives 0, which falls into the failure
  // branch.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // The box may run its own event loop; the object lives until this call ends.
  const std::shared_ptr<AppReportSocket> keep = shared_from_this();
  // The reply is still emitting finished, so its deletion has to wait for the event loop.
  reply->deleteLater();
  if (status >= 200 && status <= 299) {
    isCompleted_ = true;
    ShowBox(msgOnSuccess_);
  } else {
    ShowBox(msgOnErr_);
  }
}

bool AppReportSocket::WaitUntilDone(int timeoutMs) {
  if (!reply_) return true;
  QEventLoop loop;
  // Finished was connected earlier, in SendReport, so it has cleared reply_ before this queued
  // quit ends the loop. After a time-out reply_ is still set, the result is false and the post
  // goes on.
  QObject::connect(reply_.data(), &QNetworkReply::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return !reply_;
}
